// TLanguageChoice: the language rows, their drawing, and switching on a pick.
#include "lang/Lang_langChoice.h"

#include "lang/C_LangPack.h"
#include "platform/Component.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

constexpr int kRowHeight = 32;
constexpr int kFlagHeight = 28;
const QColor kCream(255, 251, 240);

// The visible list. A pick reaches the chooser once: a press that moves the selection, a key that moves it,
// or a click on the row that is already selected.
class ChoiceListBox : public QListWidget {
public:
    explicit ChoiceListBox(TLanguageChoice* choice)
        : QListWidget(choice)
        , m_choice(choice)
    {
        // The selection, not the current row: focus alone makes a row current without picking it.
        connect(this, &QListWidget::itemSelectionChanged, this, [this] {
            if (selectedItems().isEmpty())
                return;
            m_pressMovedSelection = true;
            m_choice->InnerListClick();
        });
        connect(this, &QListWidget::clicked, this, [this] {
            if (!m_pressMovedSelection)
                m_choice->InnerListClick();
        });
    }

    bool autoComplete = true;

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        m_pressMovedSelection = false;
        QListWidget::mousePressEvent(event);
    }

    void focusInEvent(QFocusEvent* event) override
    {
        // Until a row is picked none is current, so the first arrow key picks the first row.
        const bool none = !currentIndex().isValid();
        QListWidget::focusInEvent(event);
        if (none && currentIndex().isValid()) {
            const QSignalBlocker quiet(this);
            selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        }
    }

    void keyboardSearch(const QString& search) override
    {
        if (autoComplete)
            QListWidget::keyboardSearch(search);
    }

private:
    TLanguageChoice* m_choice;
    bool m_pressMovedSelection = true;
};

// Rows of a fixed height, drawn by the chooser.
class ChoiceRowDelegate : public QStyledItemDelegate {
public:
    ChoiceRowDelegate(TLanguageChoice* choice)
        : QStyledItemDelegate(choice)
        , m_choice(choice)
    {
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette::ColorGroup group = option.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
        painter->save();
        painter->setFont(option.font);
        m_choice->DrawRow(*painter, index.row(), option.rect,
            option.palette.brush(group, selected ? QPalette::Highlight : QPalette::Base),
            option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        return { option.rect.width(), kRowHeight };
    }

private:
    TLanguageChoice* m_choice;
};

} // namespace

// The chooser's link in the list's AfterLanguageSwitch; recognisable so that only our own link is undone.
struct TLanguageChoice::ChainedHook {
    TLanguageChoice* choice;
    void operator()(QObject*) const { choice->LanguageAfterSwitch(); }
};

TLanguageChoice::TLanguageChoice(QWidget* parent)
    : QFrame(parent)
{
    // The chooser owns the controls it makes; they have no names, so language files never reach them.
    platform::SetComponentContainer(this, false);
    resize(121, 100);
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    setFocusPolicy(Qt::NoFocus);

    m_headerLabel = new QLabel(this);
    m_headerLabel->setFixedHeight(16);
    m_separator = new QFrame(this);
    m_separator->setFrameStyle(QFrame::HLine | QFrame::Raised);
    m_separator->setFixedHeight(2);
    auto* list = new ChoiceListBox(this);
    m_innerList = list;
    m_innerList->setFrameShape(QFrame::NoFrame);
    m_innerList->setFocusPolicy(Qt::StrongFocus);
    m_innerList->setUniformItemSizes(true);
    m_innerList->setItemDelegate(new ChoiceRowDelegate(this));
    setFocusProxy(m_innerList);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_headerLabel);
    layout->addWidget(m_separator);
    layout->addWidget(m_innerList, 1);
}

TLanguageChoice::~TLanguageChoice()
{
    Detach();
}

bool TLanguageChoice::AutoComplete() const
{
    return static_cast<ChoiceListBox*>(m_innerList)->autoComplete;
}

void TLanguageChoice::SetAutoComplete(bool on)
{
    static_cast<ChoiceListBox*>(m_innerList)->autoComplete = on;
}

void TLanguageChoice::Detach()
{
    // Give the list back the handler it had, unless someone has replaced our link since.
    if (m_list) {
        const ChainedHook* hook = m_list->AfterLanguageSwitch().target<ChainedHook>();
        if (hook && hook->choice == this)
            m_list->SetAfterLanguageSwitch(m_savedAfterSwitch);
    }
    m_savedAfterSwitch = nullptr;
    m_list = nullptr;
}

void TLanguageChoice::SetLanguageList(TLangList* list)
{
    // Attaching the same list again must not chain the chooser behind itself.
    Detach();
    m_list = list;
    const QSignalBlocker quiet(m_innerList);
    m_innerList->clear();
    if (!list)
        return;
    list->Enumerate();
    for (const LanguageEntry& entry : list->Languages()) {
        auto* item = new QListWidgetItem(entry.text, m_innerList);
        item->setData(Qt::UserRole, entry.code);
    }
    m_savedAfterSwitch = list->AfterLanguageSwitch();
    list->SetAfterLanguageSwitch(ChainedHook { this });
    ShowCurrent();
}

void TLanguageChoice::LanguageAfterSwitch()
{
    if (!m_list)
        return;
    {
        const QSignalBlocker quiet(m_innerList);
        m_innerList->setCurrentRow(m_list->LanguageIndex());
    }
    if (m_savedAfterSwitch)
        m_savedAfterSwitch(this);
    m_headerLabel->setText(QStringLiteral("  ") + m_list->CurrentHeaderName());
    m_innerList->viewport()->update();
}

void TLanguageChoice::InnerListClick()
{
    if (!m_list)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Let the hourglass show before the forms are rewritten; the user's own input waits until the switch is
    // done, so a second pick cannot start inside the first.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    bool failed = false;
    try {
        m_list->SetLanguageIndex(m_innerList->currentRow());
    } catch (const std::exception& error) {
        failed = true;
        QApplication::restoreOverrideCursor();
        m_list->ShowError(QString::fromLocal8Bit(error.what()));
    }
    if (!failed)
        QApplication::restoreOverrideCursor();
    if (!m_list)
        return;
    m_headerLabel->setText(m_list->CurrentHeaderName());
    m_innerList->viewport()->update();
    if (!failed && m_onClick)
        m_onClick(this);
}

void TLanguageChoice::DrawRow(
    QPainter& painter, int index, const QRect& rect, const QBrush& background, const QColor& textColor) const
{
    if (!m_list)
        return;
    painter.fillRect(rect, background);
    QImage flag;
    m_list->LoadFlag(static_cast<quint16>(m_list->CodeAt(index) & 0xFFFF), flag);
    const int width = flag.isNull() ? 0 : flag.width();
    const int height = flag.isNull() ? 0 : flag.height();
    const int left = rect.left();
    const int top = rect.top();
    const int bottom = rect.top() + rect.height();
    // The frame is placed for a flag of the usual height, centred in the row.
    const int middle = (top + bottom - kFlagHeight) / 2;
    painter.fillRect(QRect(left + 3, middle - 1, width + 2, height + 2), kCream);
    painter.fillRect(QRect(left + 4, middle, width, height), background);
    if (!flag.isNull())
        painter.drawImage(QPoint(left + 4, middle), flag);
    const QListWidgetItem* item = m_innerList->item(index);
    if (!item)
        return;
    const QString text = RowCaption(index);
    if (index == m_list->LanguageIndex()) {
        QFont bold = painter.font();
        bold.setBold(true);
        painter.setFont(bold);
    }
    const QFontMetrics metrics = painter.fontMetrics();
    painter.setPen(textColor);
    painter.drawText(QPoint(left + width + 12, (top + bottom - metrics.height()) / 2 + metrics.ascent()), text);
}

QString TLanguageChoice::RowCaption(int index) const
{
    const QListWidgetItem* item = m_innerList->item(index);
    if (!item)
        return {};
    return m_list && index == m_list->LanguageIndex() ? item->text() + QStringLiteral("  \u2713") : item->text();
}

void TLanguageChoice::ShowCurrent()
{
    if (!m_list)
        return;
    // Before any language file is read (the first start, in English) the header names the language's row.
    QString header = m_list->CurrentHeaderName();
    if (const QListWidgetItem* item = m_innerList->item(m_list->LanguageIndex()); header.isEmpty() && item)
        header = item->text();
    if (!header.isEmpty())
        m_headerLabel->setText(QStringLiteral("  ") + header);
    m_innerList->viewport()->update();
}
