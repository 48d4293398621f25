// Fuzz target: a language file of any content, written again as the newest revision, and applied to small
// forms built like the program's; then the translators' template written from the translated forms and read
// back.
#include "FuzzSupport.h"

#include "lang/C_LangRecord.h"
#include "lang/C_TextStorage.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTextEdit>

#include <memory>

namespace {

template <typename T> T* Named(T* object, const char* name)
{
    object->setObjectName(QLatin1String(name));
    return object;
}

// A main window with a button, labels, a list, a text, a menu, a text store and a dialog: every kind of
// component a language file names.
struct SmallForms {
    std::unique_ptr<QMainWindow> main = std::make_unique<QMainWindow>();
    QComboBox* formats = nullptr;
    TTextStorage* texts = nullptr;

    SmallForms()
    {
        main->setObjectName("MainDlg");
        main->setWindowTitle("Brevlin");
        auto* client = Named(new QWidget(main.get()), "client");
        main->setCentralWidget(client);
        Named(new QPushButton("Print Now", client), "print_btn")->setToolTip("Prints the sheet");
        Named(new QLabel("Number of pictures :", client), "num_lbl");
        formats = Named(new QComboBox(client), "format_cmb");
        formats->addItems({ "A", "B", "C" });
        formats->setCurrentIndex(2);
        Named(new QTextEdit(client), "notes_mem")->setPlainText("one\ntwo");
        auto* load = Named(new QAction("Load Picture...", main.get()), "LoadPicture1");
        auto* bar = Named(new QMenuBar(main.get()), "MainMenu");
        main->setMenuBar(bar);
        auto* file = Named(new QMenu("&File", bar), "File1");
        file->addAction(load);
        bar->addMenu(file);
        texts = new TTextStorage(main.get(), "main_ts", { "Load a picture first", "Done !", "Kenya" });
        auto* settings = Named(new QDialog(main.get()), "SettingsDlg");
        settings->setWindowTitle("Settings");
        Named(new QLabel("Language", settings), "lang_lbl");
    }
};

// A language file that was read, written again as the newest revision, reads back with the same blocks.
void CheckRewrite(const QString& path)
{
    LanguageFile read;
    if (ReadLanguageFile(path, read) != LanguageFileStatus::Read)
        return;
    const QString rewritten = fuzz::ScratchFolder() + QStringLiteral("/rewritten.lng");
    FUZZ_CHECK(WriteLanguageFile(rewritten, read));
    LanguageFile again;
    FUZZ_CHECK(ReadLanguageFile(rewritten, again) == LanguageFileStatus::Read);
    FUZZ_CHECK(again.description.revision == 4 && again.description.charset == read.description.charset);
    FUZZ_CHECK(again.blocks.size() == read.blocks.size());
    for (qsizetype i = 0; i < read.blocks.size(); ++i) {
        const LanguageBlock& before = read.blocks[i];
        const LanguageBlock& after = again.blocks[i];
        FUZZ_CHECK(after.layout == before.layout && after.showHint == before.showHint);
        FUZZ_CHECK(after.caption.translated == before.caption.translated);
        FUZZ_CHECK(after.hint.translated == before.hint.translated);
        FUZZ_CHECK(after.items.translated == before.items.translated);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::QuietQt();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = fuzz::WriteScratch("input.lng", data, size);
    CheckRewrite(path);
    SmallForms forms;
    TLanguageRecord record(4, qApp);
    bool applied = false;
    try {
        applied = record.ApplyFile(path);
    } catch (const LanguageFileError&) {
        return 0;
    }
    // Translations replace entries one for one; they never add or remove any.
    FUZZ_CHECK(forms.formats->count() == 3);
    FUZZ_CHECK(forms.texts->Items().size() == 3);
    if (!applied)
        return 0;

    record.SetMessageShower([](const QString&) { });
    const QString exported = fuzz::ScratchFolder() + QStringLiteral("/template.lng");
    FUZZ_CHECK(record.ExportTemplate(exported));
    LanguageFile file;
    FUZZ_CHECK(ReadLanguageFile(exported, file) == LanguageFileStatus::Read);
    FUZZ_CHECK(!file.blocks.isEmpty());
    return 0;
}
