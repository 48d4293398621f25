// TFramingDlg: the framing window.
#include "app/U_FramingDlg.h"

#include "app/FramingView.h"
#include "lang/QtTranslation.h"
#include "sheet/Framing.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>

#include <cmath>

namespace {

// Positions of the window's texts in the main window's text store.
enum Text {
    kCaption = 79,
    kProposeAgain = 80,
    kOk = 81,
    kCancel = 82,
    kLookingForFace = 83,
    kHeadHeight = 88,
    kEyeLine = 89,
    kInside = 90,
    kOutside = 91,
    kTooTight = 92,
    kColourRequired = 93,
    kHowTo = 94,
    kCrown = 95,
    kChin = 96,
    kEyes = 97,
    kNoEyeLine = 98,
};

const QString kGood = QStringLiteral("color: #1b7f2a;");
const QString kBad = QStringLiteral("color: #c01c1c;");

// A fraction of the photo's height as a percentage in the user's number format: whole when it is, else with
// one decimal.
QString Percent(double fraction)
{
    const double tenths = std::round(fraction * 1000) / 10;
    return ShownLanguageLocale().toString(tenths, 'f', tenths == std::round(tenths) ? 0 : 1);
}

QLabel* StatusLabel(const QString& name, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Shows `text` in `label` in the colour of its verdict (none: the usual colour), or hides the label when
// there is nothing to say.
void Show(QLabel* label, const QString& text, std::optional<bool> good = std::nullopt)
{
    label->setText(text);
    label->setAccessibleName(text);
    label->setStyleSheet(good ? (*good ? kGood : kBad) : QString());
    label->setVisible(!text.isEmpty());
}

}  // namespace

TFramingDlg::TFramingDlg(std::function<QString(int)> text, QWidget* parent)
    : QDialog(parent), m_text(std::move(text))
{
    setObjectName(QStringLiteral("FramingDlg"));
    setSizeGripEnabled(true);
    setMinimumSize(500, 400);
    resize(900, 700);

    m_format_lbl = new QLabel(this);
    m_format_lbl->setObjectName(QStringLiteral("format_lbl"));
    QFont bold = m_format_lbl->font();
    bold.setBold(true);
    m_format_lbl->setFont(bold);
    m_view = new TFramingView(this);
    m_view->setObjectName(QStringLiteral("framing_view"));
    m_face_lbl = StatusLabel(QStringLiteral("face_lbl"), this);
    m_head_lbl = StatusLabel(QStringLiteral("head_lbl"), this);
    m_eyes_lbl = StatusLabel(QStringLiteral("eyes_lbl"), this);
    m_tight_lbl = StatusLabel(QStringLiteral("tight_lbl"), this);
    m_colour_lbl = StatusLabel(QStringLiteral("colour_lbl"), this);
    m_help_lbl = StatusLabel(QStringLiteral("help_lbl"), this);
    m_propose_btn = new QPushButton(this);
    m_propose_btn->setObjectName(QStringLiteral("propose_btn"));
    m_propose_btn->setAutoDefault(false);
    m_ok_btn = new QPushButton(this);
    m_ok_btn->setObjectName(QStringLiteral("ok_btn"));
    m_ok_btn->setDefault(true);
    m_cancel_btn = new QPushButton(this);
    m_cancel_btn->setObjectName(QStringLiteral("cancel_btn"));
    m_cancel_btn->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_propose_btn);
    buttons->addStretch(1);
    buttons->addWidget(m_ok_btn);
    buttons->addWidget(m_cancel_btn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_format_lbl);
    layout->addWidget(m_view, 1);
    for (QLabel* label : { m_face_lbl, m_head_lbl, m_eyes_lbl, m_tight_lbl, m_colour_lbl, m_help_lbl })
        layout->addWidget(label);
    layout->addLayout(buttons);

    connect(m_view, &TFramingView::FrameChanged, this, [this] { ShowStatus(); });
    connect(m_propose_btn, &QPushButton::clicked, this, &TFramingDlg::ProposeAgain);
    connect(m_ok_btn, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel_btn, &QPushButton::clicked, this, &QDialog::reject);
    m_view->setFocus();
    Retranslate();
}

void TFramingDlg::SetSubject(const FramingSubject& subject)
{
    m_subject = subject;
    m_marks.reset();
    m_faceStatus.reset();
    m_tooTight = false;
    m_keepFrame = false;
    m_view->SetPicture(subject.picture, subject.aspect, subject.rule);
    if (subject.frame) {
        // A frame of other proportions (another format, or one carried through a quarter turn) gives its
        // largest rectangle of the format's; one that no longer lies in the picture is dropped.
        const QRect kept = FrameSource(*subject.frame, m_subject.aspect);
        if (FrameProblem(kept, subject.picture.size(), m_subject.aspect).isEmpty()) {
            m_view->SetFrame(kept);
            m_keepFrame = true;
        }
    }
    m_format_lbl->setText(subject.formatLabel);
    m_format_lbl->setAccessibleName(subject.formatLabel);
    ShowStatus();
}

void TFramingDlg::SetFace(const std::optional<FaceMarks>& marks, const QString& status)
{
    m_marks = marks;
    m_faceStatus = status;
    m_view->SetMarks(marks);
    m_tooTight = false;
    if (marks) {
        const FrameProposal proposal = ProposeFrame(m_subject.picture.size(), *marks, m_subject.rule, m_subject.aspect);
        m_tooTight = !proposal.fits;
        if (!m_keepFrame)
            m_view->SetFrame(proposal.frame);
    }
    ShowStatus();
}

void TFramingDlg::ProposeAgain()
{
    if (!m_marks)
        return;
    const FrameProposal proposal = ProposeFrame(m_subject.picture.size(), *m_marks, m_subject.rule, m_subject.aspect);
    m_tooTight = !proposal.fits;
    m_view->SetFrame(proposal.frame);
    ShowStatus();
}

QRect TFramingDlg::Frame() const
{
    return m_view->Frame();
}

void TFramingDlg::Retranslate()
{
    setWindowTitle(m_text(kCaption));
    for (auto [button, position] : { std::pair { m_propose_btn, kProposeAgain }, std::pair { m_ok_btn, kOk },
             std::pair { m_cancel_btn, kCancel } }) {
        button->setText(m_text(position));
        button->setAccessibleName(m_text(position));
    }
    m_view->setAccessibleName(m_text(kCaption));
    m_view->setAccessibleDescription(m_text(kHowTo));
    m_view->setToolTip(m_text(kHowTo));
    m_view->SetBandLabels(m_text(kCrown), m_text(kChin), m_text(kEyes));
    Show(m_help_lbl, m_text(kHowTo));
    ShowStatus();
}

void TFramingDlg::ShowStatus()
{
    const FormatRule& rule = m_subject.rule;
    Show(m_face_lbl, m_faceStatus.value_or(m_text(kLookingForFace)));
    const auto verdict = [this](bool inside) { return QStringLiteral(" — ") + m_text(inside ? kInside : kOutside); };
    if (m_marks) {
        const FrameCheck check = CheckFrame(Frame(), *m_marks, rule);
        Show(m_head_lbl,
            m_text(kHeadHeight).arg(Percent(check.headRatio), Percent(rule.head.min), Percent(rule.head.max))
                + verdict(check.headInside),
            check.headInside);
        if (rule.eyes)
            Show(m_eyes_lbl,
                m_text(kEyeLine).arg(Percent(check.eyeRatio), Percent(rule.eyes->min), Percent(rule.eyes->max))
                    + verdict(*check.eyesInside),
                *check.eyesInside);
    } else {
        Show(m_head_lbl, {});
        Show(m_eyes_lbl, {});
    }
    if (!rule.eyes)
        Show(m_eyes_lbl, m_text(kNoEyeLine));
    Show(m_tight_lbl, m_tooTight ? m_text(kTooTight) : QString(), false);
    Show(m_colour_lbl, m_subject.colourLost && rule.colour ? m_text(kColourRequired) : QString(), false);
    m_propose_btn->setEnabled(m_marks.has_value());
}
