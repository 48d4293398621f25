// Nothing cut off: every window in every shipped language, drawn offscreen at the program's own font, with
// each caption inside the room its control gives it.
#include "ProgramFixture.h"
#include "app/U_FramingDlg.h"
#include "app/U_MainDlgTexts.h"
#include "app/U_MsgDlg.h"
#include "lang/C_TextStorage.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionGroupBox>

namespace {

QString Where(const QWidget* widget)
{
    return widget->window()->objectName() + "." + widget->objectName();
}

// The widest line of `text` in `widget`'s font.
int TextWidth(const QWidget* widget, const QString& text)
{
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, widget->fontMetrics().horizontalAdvance(line));
    return widest;
}

// The captions of `window` that do not fit their control, one line each.
QStringList CutOff(QWidget* window)
{
    QStringList problems;
    const auto report = [&](const QWidget* widget, const QString& text, int needed, int room) {
        if (needed > room)
            problems << QStringLiteral("%1: \"%2\" needs %3 pixels, has %4").arg(Where(widget), text).arg(needed).arg(room);
    };
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(window) || widget->objectName().isEmpty())
            continue;
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            // The button's own measure: its text and picture with the style's margins around them; a push
            // button's caption may take two lines, which must fit its height too.
            if (!button->text().isEmpty()) {
                report(button, button->text(), button->sizeHint().width(), button->width());
                if (qobject_cast<QPushButton*>(button))
                    report(button, button->text(), button->sizeHint().height(), button->height());
            }
        } else if (auto* label = qobject_cast<QLabel*>(widget)) {
            if (!label->text().isEmpty() && !label->wordWrap()) {
                const int margins = 2 * label->margin() + std::max(0, label->indent());
                report(label, label->text(), TextWidth(label, label->text()), label->contentsRect().width() - margins);
            }
        } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
            if (!group->title().isEmpty()) {
                QStyleOptionGroupBox option;
                option.initFrom(group);
                option.text = group->title();
                option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
                option.textAlignment = group->alignment();
                const QRect title = group->style()->subControlRect(QStyle::CC_GroupBox, &option,
                    QStyle::SC_GroupBoxLabel, group);
                report(group, group->title(), title.left() + TextWidth(group, group->title()), group->width());
            }
        } else if (auto* list = qobject_cast<QComboBox*>(widget)) {
            QStyleOptionComboBox option;
            option.initFrom(list);
            option.editable = list->isEditable();
            const int room = list->style()
                                 ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, list)
                                 .width();
            for (int i = 0; i < list->count(); ++i)
                report(list, list->itemText(i), TextWidth(list, list->itemText(i)), room);
        }
    }
    return problems;
}

} // namespace

class TestFit : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        SetMessageBoxAnswerer([](QMessageBox&) { return QMessageBox::Ok; });
    }

    void everyCaptionFits_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("name");
        QTest::newRow("built in") << 0 << "builtin";
        for (const ShippedLanguage& language : kShippedLanguages)
            QTest::newRow(language.name) << int(language.id) << language.name;
    }

    void everyCaptionFits()
    {
        QFETCH(int, id);
        QFETCH(QString, name);
        Program program(id ? QList<quint16> { quint16(id) } : QList<quint16> {});
        program.Start();
        if (id) {
            TLangList* langue = program.main->langue();
            QCOMPARE(langue->Languages().size(), 1);
            langue->SetLanguageIndex(0);
            QVERIFY(langue->LanguageLoaded());
        }
        program.about->FillAbout();
        // The framing window with the texts of the main window's store, a face found and a format whose rule
        // gives an eye line and wants colour on a sepia picture: every text it can show at once.
        const TTextStorage* texts = program.main->findChild<TTextStorage*>(QStringLiteral("main_ts"));
        QVERIFY(texts);
        TFramingDlg framing([texts](int position) { return texts->Translate(MainDlgBuiltInTexts()[position]); },
            program.main.get());
        framing.setObjectName(QStringLiteral("FramingDlg"));
        FramingSubject subject;
        subject.picture = QImage(1200, 1600, QImage::Format_RGB32);
        subject.picture.fill(Qt::gray);
        subject.rule.head = { 0.705, 0.795 };
        subject.rule.eyes = RuleRange { 0.56, 0.69 };
        subject.rule.colour = true;
        subject.colourLost = true;
        subject.formatLabel = program.main->findChild<QComboBox*>(QStringLiteral("format_cmb"))->currentText();
        framing.SetSubject(subject);
        FaceMarks face;
        face.face = QRectF(450, 500, 300, 400);
        face.eyes = { QPointF(540, 650), QPointF(660, 650) };
        face.chin = QPointF(600, 950);
        face.crown = QPointF(600, 300);
        framing.SetFace(face, texts->Translate(MainDlgBuiltInTexts()[84]));
        QStringList problems;
        for (QWidget* window : { static_cast<QWidget*>(program.main.get()), static_cast<QWidget*>(program.preview),
                 static_cast<QWidget*>(program.settings), static_cast<QWidget*>(program.about),
                 static_cast<QWidget*>(&framing) }) {
            window->show();
            QVERIFY(QTest::qWaitForWindowExposed(window));
            problems << CutOff(window);
        }
        // The window keeps its size whatever the language.
        QCOMPARE(program.main->size(), QSize(390, program.main->menuBar()->sizeHint().height() + 299));
        // BREVLIN_SCREENSHOTS names a folder for a picture of each window in each language, to look at.
        if (const QString folder = qEnvironmentVariable("BREVLIN_SCREENSHOTS"); !folder.isEmpty()) {
            QDir().mkpath(folder);
            program.main->grab().save(QDir(folder).filePath("main-window-" + name + ".png"));
            for (QWidget* window : { static_cast<QWidget*>(program.preview), static_cast<QWidget*>(program.settings),
                     static_cast<QWidget*>(program.about), static_cast<QWidget*>(&framing) })
                window->grab().save(QDir(folder).filePath(window->objectName() + "-" + name + ".png"));
        }
        for (const QString& problem : problems)
            qWarning("%s", qPrintable(problem));
        QVERIFY2(problems.isEmpty(), qPrintable(QStringLiteral("%1 captions cut off").arg(problems.size())));
    }
};

QTEST_MAIN(TestFit)
#include "tst_fit.moc"
