// Tests of the message boxes: captions, icons and buttons per kind and set, answers, and one real box.
#include "app/U_MsgDlg.h"

#include <QApplication>
#include <QPointer>
#include <QHash>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <QVBoxLayout>

#include <optional>

namespace {

// What a box looked like when it was answered.
struct SeenBox {
    // Window title of the box, filled from the kind of message; an unknown kind leaves it empty,
    // as the kind 9 and 255 rows expect.
    QString caption;
    QString text;
    // The defaults only stand for a box not yet seen; the answerer overwrites every field from the
    // real box.
    Qt::TextFormat textFormat = Qt::AutoText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    // The standard button behind the box's default push button, or NoButton when the box has no
    // default; standardButton maps the QPushButton back to its enum value.
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    // The widget the box was created under, compared by pointer against the owner's top-level
    // window in boxBelongsToTheOwnersWindow.
    QWidget* parent = nullptr;
    Qt::WindowModality modality = Qt::NonModal;
};

// Answers every box with `answer` while it lives and keeps what the boxes looked like.
class Answering {
public:
    // Installs the answerer for the object's whole life. SetMessageBoxAnswerer hands back the
    // answerer it replaces, and the destructor puts that one back, so Answering objects unwind in
    // order. Every box is recorded before the canned answer is returned, so a test can check both
    // the result and what was shown.
    explicit Answering(QMessageBox::StandardButton answer)
    {
        m_previous = SetMessageBoxAnswerer([this, answer](QMessageBox& box) {
            // defaultButton can be null, which is why it is tested before asking the box which
            // standard button it is.
            QPushButton* defaultButton = box.defaultButton();
            seen.push_back({ box.windowTitle(), box.text(), box.textFormat(), box.icon(), box.standardButtons(),
                defaultButton ? box.standardButton(defaultButton) : QMessageBox::NoButton, box.parentWidget(),
                box.windowModality() });
            return answer;
        });
    }
    // Putting the previous answerer back keeps one test's answerer from answering boxes in the
    // next.
    ~Answering() { SetMessageBoxAnswerer(std::move(m_previous)); }
    // The installed lambda captures this. A copy would share that pointer and, when destroyed,
    // would reinstall the previous answerer a second time, so copying is ruled out.
    Answering(const Answering&) = delete;
    Answering& operator=(const Answering&) = delete;

    // Returns the single recorded box. Any other count stops the whole test program through
    // qFatal, because there is no element whose reference could be returned.
    const SeenBox& Only() const
    {
        if (seen.size() != 1)
            qFatal("expected exactly one box, got %d", int(seen.size()));
        return seen.front();
    }

    // Boxes in the order they were shown; public so that tests expecting several boxes can index
    // it directly.
    std::vector<SeenBox> seen;

private:
    MessageBoxAnswerer m_previous;
};

// Translates every text of the program into something else, to show which texts are never translated.
class EverythingTranslator : public QTranslator {
public:
    // installTranslator reports failure for a translator that says it is empty, and
    // captionsStayEnglish needs it to succeed.
    bool isEmpty() const override { return false; }
    // Any context, source text, disambiguation and count give the same text, so any caption passed
    // through Qt translation would come back as XX.
    QString translate(const char*, const char*, const char*, int) const override { return QStringLiteral("XX"); }
};

using Buttons = QMessageBox::StandardButtons;
using MB = QMessageBox;

} // namespace

// The result of the call made before QApplication existed is passed in, because QTest runs these
// slots only after main has created the application.
class TestMsgDlg : public QObject {
    Q_OBJECT

public:
    explicit TestMsgDlg(int resultWithoutApplication)
        : m_resultWithoutApplication(resultWithoutApplication)
    {
    }

private slots:
    void noBoxWithoutAnApplication() { QCOMPARE(m_resultWithoutApplication, kMsgNone); }

    // Each row picks a button set and a kind, the answer the fake user gives, and what the box
    // must show and return. Results are integer codes: 1 for OK, 2 for Cancel, 6 for Yes, 7 for
    // No, and 0 when the answerer gives NoButton.
    void showMessageBox_data()
    {
        QTest::addColumn<int>("buttonSet");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QMessageBox::Icon>("icon");
        QTest::addColumn<Buttons>("buttons");
        QTest::addColumn<QMessageBox::StandardButton>("defaultButton");
        QTest::addColumn<int>("result");
        // Single flags are wrapped in Buttons so that each row's column holds the flags type that
        // QFETCH reads back.
        const Buttons ok = QMessageBox::Ok;
        const Buttons yesNo = QMessageBox::Yes | QMessageBox::No;
        const Buttons yesNoCan = yesNo | QMessageBox::Cancel;
        const Buttons okCancel = QMessageBox::Ok | QMessageBox::Cancel;
        // clang-format off
        QTest::newRow("message")       << 0 << 0 << MB::Ok << "Message" << MB::NoIcon << ok << MB::Ok << 1;
        // Kinds 0 to 4 give the captions Message, Warning, Error, Question and Information, and
        // Message alone carries no icon. Button sets 0 to 3 give OK, Yes/No, Yes/No/Cancel and
        // OK/Cancel, each defaulting to its first button.
        QTest::newRow("warning")       << 0 << 1 << MB::Ok << "Warning" << MB::Warning << ok << MB::Ok << 1;
        QTest::newRow("error")         << 0 << 2 << MB::Ok << "Error" << MB::Critical << ok << MB::Ok << 1;
        QTest::newRow("information")   << 0 << 4 << MB::Ok << "Information" << MB::Information << ok << MB::Ok << 1;
        QTest::newRow("yes/no, yes")   << 1 << 3 << MB::Yes << "Question" << MB::Question << yesNo << MB::Yes << 6;
        QTest::newRow("yes/no, no")    << 1 << 3 << MB::No << "Question" << MB::Question << yesNo << MB::Yes << 7;
        QTest::newRow("yes/no/cancel") << 2 << 1 << MB::Cancel << "Warning" << MB::Warning << yesNoCan << MB::Yes << 2;
        QTest::newRow("ok/cancel")     << 3 << 2 << MB::Cancel << "Error" << MB::Critical << okCancel << MB::Ok << 2;
        // Out-of-range values: an unknown kind gives an empty caption and no icon, and an unknown
        // button set (7 or 4) falls back to OK alone, while the other argument still takes effect.
        QTest::newRow("kind 9")        << 0 << 9 << MB::Ok << "" << MB::NoIcon << ok << MB::Ok << 1;
        QTest::newRow("kind 255")      << 1 << 255 << MB::No << "" << MB::NoIcon << yesNo << MB::Yes << 7;
        QTest::newRow("button set 7")  << 7 << 4 << MB::Ok << "Information" << MB::Information << ok << MB::Ok << 1;
        QTest::newRow("button set 4")  << 4 << 0 << MB::Ok << "Message" << MB::NoIcon << ok << MB::Ok << 1;
        // An answerer returning NoButton stands for a box closed without a choice, which yields 0
        // even though the box was shown once.
        QTest::newRow("box not shown") << 1 << 3 << MB::NoButton << "Question" << MB::Question << yesNo << MB::Yes << 0;
        // clang-format on
    }

    void showMessageBox()
    {
        QFETCH(int, buttonSet);
        QFETCH(int, kind);
        QFETCH(QMessageBox::StandardButton, answer);
        QFETCH(QString, caption);
        QFETCH(QMessageBox::Icon, icon);
        QFETCH(Buttons, buttons);
        QFETCH(QMessageBox::StandardButton, defaultButton);
        QFETCH(int, result);
        // Declared before the call so the box is answered at once instead of waiting for a user;
        // it is removed when the slot returns.
        Answering answering(answer);
        QCOMPARE(
            ShowMessageBox(nullptr, QStringLiteral("Load a picture first"), quint8(buttonSet), quint8(kind)), result);
        const SeenBox& box = answering.Only();
        QCOMPARE(box.caption, caption);
        QCOMPARE(box.icon, icon);
        QCOMPARE(box.buttons, buttons);
        QCOMPARE(box.defaultButton, defaultButton);
        QCOMPARE(box.text, QString("Load a picture first"));
    }

    void askYesNo_data()
    {
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::addColumn<int>("result");
        QTest::newRow("yes") << QMessageBox::Yes << 6;
        QTest::newRow("no") << QMessageBox::No << 7;
        QTest::newRow("not shown") << QMessageBox::NoButton << 0;
    }

    void askYesNo()
    {
        QFETCH(QMessageBox::StandardButton, answer);
        QFETCH(int, result);
        Answering answering(answer);
        // AskYesNo takes no button set or kind; its box is the Yes/No question, and its result
        // uses the same codes as ShowMessageBox: 6, 7, or 0.
        QCOMPARE(AskYesNo(nullptr, QStringLiteral("Download now ?")), result);
        QCOMPARE(answering.Only().caption, QString("Question"));
        QCOMPARE(answering.Only().icon, QMessageBox::Question);
        QCOMPARE(answering.Only().buttons, Buttons(QMessageBox::Yes | QMessageBox::No));
    }

    void boxBelongsToTheOwnersWindow()
    {
        // Never shown; the parent is still compared by pointer, which needs no visible window.
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* button = new QWidget(&window);
        layout->addWidget(button);
        Answering answering(QMessageBox::Ok);
        // The owner passed is a child widget, yet the box is expected under its top-level window
        // and made window-modal, while a null owner leaves the box without a parent.
        ShowMessageBox(button, QStringLiteral("Done !"), 0, 4);
        ShowMessageBox(nullptr, QStringLiteral("Done !"), 0, 4);
        // size_t matches the vector's size type, as QCOMPARE compares values of one type.
        QCOMPARE(answering.seen.size(), size_t(2));
        QCOMPARE(answering.seen[0].parent, &window);
        QCOMPARE(answering.seen[0].modality, Qt::WindowModal);
        QCOMPARE(answering.seen[1].parent, nullptr);
    }

    void textShownAsItIs()
    {
        // Markup, an ampersand and quotes would be interpreted under rich text; the box must show
        // them literally.
        const QString text = QStringLiteral("Cannot open <b>photo</b> & \"x\".jpg");
        Answering answering(QMessageBox::Ok);
        ShowMessageBox(nullptr, text, 0, 2);
        ShowPlainMessage(text);
        // Both calls land in seen, in order, and each must carry the text unchanged with PlainText
        // format.
        for (const SeenBox& box : answering.seen) {
            QCOMPARE(box.text, text);
            QCOMPARE(box.textFormat, Qt::PlainText);
        }
    }

    void plainMessage()
    {
        Answering answering(QMessageBox::Ok);
        ShowPlainMessage(QStringLiteral("Incorrect aspect ratio. Picture may be deformed"));
        const SeenBox& box = answering.Only();
        // The caption is the application name that main sets before the tests run.
        QCOMPARE(box.caption, QString("Brevlin"));
        QCOMPARE(box.icon, QMessageBox::NoIcon);
        QCOMPARE(box.buttons, Buttons(QMessageBox::Ok));
        QCOMPARE(box.text, QString("Incorrect aspect ratio. Picture may be deformed"));
    }

    void captionsStayEnglish()
    {
        EverythingTranslator translator;
        // Installing it makes application-wide translation return XX for every text; the next line
        // proves it took effect before the captions are gathered.
        QVERIFY(QCoreApplication::installTranslator(&translator));
        QCOMPARE(QCoreApplication::translate("QMessageBox", "Error"), QString("XX"));
        Answering answering(QMessageBox::Ok);
        // Button set 0 with kinds 0 to 4 gives one box per known caption, in kind order.
        for (quint8 kind = 0; kind <= 4; ++kind)
            ShowMessageBox(nullptr, QStringLiteral("x"), 0, kind);
        // Removed before any comparison, so a failing QCOMPARE cannot leave the translator
        // installed for later slots.
        QCoreApplication::removeTranslator(&translator);
        QStringList captions;
        for (const SeenBox& box : answering.seen)
            captions << box.caption;
        QCOMPARE(captions, QStringList({ "Message", "Warning", "Error", "Question", "Information" }));
    }

    // The window hands in its own translation: the captions then follow the user's language, and without
    // it they are English again.
    void captionsInTheUsersLanguage()
    {
        // Information, Question and Message translate to themselves, so only Error and Warning
        // visibly change; a caption missing from the table passes through as value's default.
        const QHash<QString, QString> french { { "Error", "Erreur" }, { "Information", "Information" },
            { "Question", "Question" }, { "Warning", "Avertissement" }, { "Message", "Message" } };
        // The lambda holds french by reference, so it has to be cleared before this slot returns.
        SetMessageBoxCaptionTranslator([&](const QString& caption) { return french.value(caption, caption); });
        Answering answering(QMessageBox::Ok);
        ShowMessageBox(nullptr, QStringLiteral("x"), 0, 2);
        ShowMessageBox(nullptr, QStringLiteral("x"), 0, 1);
        // An empty function restores the untranslated captions, as the third box shows.
        SetMessageBoxCaptionTranslator({});
        ShowMessageBox(nullptr, QStringLiteral("x"), 0, 2);
        QStringList captions;
        for (const SeenBox& box : answering.seen)
            captions << box.caption;
        QCOMPARE(captions, QStringList({ "Erreur", "Avertissement", "Error" }));
    }

    // A message that offers to act on it: the action's button first and default, OK to leave things as
    // they are (Escape too); true only for the action.
    void offerAction_data()
    {
        // Yes stands for the action's button, OK for leaving things as they are, and NoButton for
        // closing the box; only Yes must give true.
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("taken");
        QTest::newRow("the action") << int(QMessageBox::Yes) << true;
        QTest::newRow("OK") << int(QMessageBox::Ok) << false;
        QTest::newRow("closed") << int(QMessageBox::NoButton) << false;
    }

    void offerAction()
    {
        QFETCH(int, answer);
        QFETCH(bool, taken);
        QStringList buttonTexts;
        // Set without Answering so that the previous answerer can be put back by hand; the lambda
        // captures buttonTexts and answer by reference.
        const auto previous = SetMessageBoxAnswerer([&](QMessageBox& box) {
            for (QAbstractButton* button : box.buttons())
                buttonTexts << button->text();
            return QMessageBox::StandardButton(answer);
        });
        QCOMPARE(OfferAction(nullptr, QStringLiteral("Deformed"), QStringLiteral("&Frame the face..."), QStringLiteral("OK")),
            taken);
        // Restored before the button texts are checked, since a failing QVERIFY2 returns from the
        // slot.
        SetMessageBoxAnswerer(previous);
        // Both the action's text and OK must be among the box's buttons; on failure the message
        // lists every button text found.
        QVERIFY2(buttonTexts.contains("&Frame the face...") && buttonTexts.contains("OK"), qPrintable(buttonTexts.join('|')));
    }

    void realBox_data()
    {
        QTest::addColumn<int>("buttonSet");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("result");
        // Escape on a box with only OK still gives 1, and Return takes the default, the first
        // button. Escape on Yes/No gives No (7), and on Yes/No/Cancel it gives Cancel (2).
        QTest::newRow("OK, Return") << 0 << int(Qt::Key_Return) << 1;
        QTest::newRow("OK, Escape") << 0 << int(Qt::Key_Escape) << 1;
        QTest::newRow("Yes/No, Return takes the first button") << 1 << int(Qt::Key_Return) << 6;
        QTest::newRow("Yes/No, Escape is No") << 1 << int(Qt::Key_Escape) << 7;
        QTest::newRow("Yes/No/Cancel, Escape") << 2 << int(Qt::Key_Escape) << 2;
        QTest::newRow("OK/Cancel, Return") << 3 << int(Qt::Key_Return) << 1;
    }

    // No answerer: the box really runs its modal loop and is answered from the keyboard.
    void realBox()
    {
        QFETCH(int, buttonSet);
        QFETCH(int, key);
        QFETCH(int, result);
        // A real, exposed window is the owner, so the box opens window-modal over something on
        // screen.
        QWidget window;
        window.resize(300, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QPointer<QMessageBox> shown;
        QString caption;
        // A zero-time timer fires only once an event loop runs, which here is the box's own modal
        // loop inside the ShowMessageBox call below.
        QTimer::singleShot(0, &window, [&] {
            // The box appears once its modal loop runs; wait for it, then press the key.
            QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QMessageBox*>(QApplication::activeModalWidget()), 5000);
            // The box is found as the active modal widget, since the call under test does not hand
            // it out.
            shown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            caption = shown->windowTitle();
            QVERIFY(QTest::qWaitForWindowExposed(shown));
            QTest::keyClick(shown, Qt::Key(key));
        });
        // Should the key not close it, end the box with no button so the test fails instead of hanging.
        QTimer::singleShot(10000, &window, [&] {
            // shown is a QPointer, so it is null once the box has been destroyed, and done is then
            // skipped.
            if (shown)
                shown->done(-1);
        });
        // Kind 4 is Information, checked through the caption the first timer captured.
        QCOMPARE(ShowMessageBox(&window, QStringLiteral("Done !"), quint8(buttonSet), 4), result);
        QCOMPARE(caption, QString("Information"));
        // No modal widget remains once the call returns, so the box has really closed.
        QVERIFY(!QApplication::activeModalWidget());
    }

private:
    int m_resultWithoutApplication;
};

int main(int argc, char** argv)
{
    // Before the application exists there is nothing to show a box with: the result says so.
    const int withoutApplication = ShowMessageBox(nullptr, QStringLiteral("Done !"), 0, 4);
    // Created only after that call, so the call finds no application.
    QApplication app(argc, argv);
    // This name is the caption that plainMessage expects.
    QApplication::setApplicationName(QStringLiteral("Brevlin"));
    TestMsgDlg test(withoutApplication);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_msgdlg.moc"
