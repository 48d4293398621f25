// brevlin-spk: the translators' tool. Shows language files, turns them into gettext catalogues, and builds
// language files from translated catalogues.
#include "lang/C_LangRecordFile.h"
#include "tools/brevlin-spk/PoFile.h"
#include "tools/brevlin-spk/SpkCatalogue.h"
#include "tools/brevlin-spk/SpkDump.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstdio>
#include <optional>

namespace {

constexpr const char* kUsage = R"(usage:
  brevlin-spk dump FILE.SPK
      every record of a language file
  brevlin-spk po FILE.SPK [--template BVN_ORIGINAL.SPK] [-o FILE.po]
      the file's texts as a gettext catalogue (a POT file for a template); with --template the built-in texts
      are the msgids and the file's translations the msgstrs
  brevlin-spk build FILE.po -o FILE.SPK [--program-version A.B.C.D] [--flag PICTURE]
                    [--complete-from BVN_ORIGINAL.SPK]
      a language file from a translated catalogue; with --complete-from every text of the template that the
      catalogue leaves out is taken as translated by its built-in text
  brevlin-spk --help
)";

// Bad arguments: the usage follows the message, exit status 2.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

[[noreturn]] void Usage(const QString& message)
{
    throw UsageError(message.toStdString());
}

struct Options {
    QString command;
    QString input;
    QString output;
    QString templateFile;
    QString flag;
    QString completeFrom;
    std::optional<quint32> programVersion;
};

Options ParseArguments(const QStringList& args)
{
    Options o;
    if (args.isEmpty())
        Usage(QStringLiteral("no command given"));
    o.command = args[0];
    if (o.command != QLatin1String("dump") && o.command != QLatin1String("po") && o.command != QLatin1String("build"))
        Usage(QStringLiteral("unknown command \"%1\"").arg(o.command));
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& arg = args[i];
        const auto value = [&]() -> QString {
            if (i + 1 >= args.size())
                Usage(QStringLiteral("%1 needs a value").arg(arg));
            return args[++i];
        };
        if (arg == QLatin1String("-o") && o.command != QLatin1String("dump")) {
            o.output = value();
        } else if (arg == QLatin1String("--template") && o.command == QLatin1String("po")) {
            o.templateFile = value();
        } else if (arg == QLatin1String("--complete-from") && o.command == QLatin1String("build")) {
            o.completeFrom = value();
        } else if (arg == QLatin1String("--flag") && o.command == QLatin1String("build")) {
            o.flag = value();
        } else if (arg == QLatin1String("--program-version") && o.command == QLatin1String("build")) {
            const QString text = value();
            o.programVersion = PackVersion(text);
            if (!o.programVersion)
                Usage(QStringLiteral("--program-version needs four numbers a.b.c.d (at most 255.255.63.1023), not "
                                     "\"%1\"")
                          .arg(text));
        } else if (arg.startsWith(QLatin1Char('-')) && arg.size() > 1) {
            Usage(QStringLiteral("unknown option %1 for %2").arg(arg, o.command));
        } else if (o.input.isEmpty()) {
            o.input = arg;
        } else {
            Usage(QStringLiteral("unexpected argument \"%1\"").arg(arg));
        }
    }
    if (o.input.isEmpty())
        Usage(QStringLiteral("%1 needs a file").arg(o.command));
    if (o.command == QLatin1String("build") && o.output.isEmpty())
        Usage(QStringLiteral("build needs -o FILE.SPK"));
    return o;
}

[[noreturn]] void Fail(const QString& message)
{
    throw SpkError(message.toStdString());
}

LanguageFile ReadOrFail(const QString& fileName)
{
    LanguageFile file;
    switch (ReadLanguageFile(fileName, file)) {
    case LanguageFileStatus::Read:
        // A catalogue made from the sound part alone would pass for the whole file.
        if (file.damaged)
            Fail(QStringLiteral("%1: damaged: after record %2 the file holds bytes that are no sound record")
                     .arg(fileName)
                     .arg(file.recordCount - 1));
        return file;
    case LanguageFileStatus::TooLarge: Fail(TooLargeText(fileName));
    case LanguageFileStatus::Missing:
        Fail(QStringLiteral("%1: no such file").arg(fileName));
    case LanguageFileStatus::NotALanguageFile:
        Fail(QStringLiteral("%1: not a language file").arg(fileName));
    case LanguageFileStatus::TooFewRecords:
        Fail(QStringLiteral("%1: a language file of fewer than 6 records").arg(fileName));
    case LanguageFileStatus::UnsupportedRevision:
        break;
    }
    Fail(QStringLiteral("%1: a language file of revision %2; revisions 0 to 4 can be read")
             .arg(fileName)
             .arg(file.description.revision));
}

void WriteOutput(const QString& output, const QByteArray& bytes)
{
    if (output.isEmpty() || output == QLatin1String("-")) {
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
        if (std::fflush(stdout) != 0)
            Fail(QStringLiteral("the output could not be written"));
        return;
    }
    // Written beside its name and renamed into place: a failure leaves an earlier file as it was.
    QSaveFile file(output);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        Fail(QStringLiteral("%1: cannot be written (%2)").arg(output, file.errorString()));
}

int Dump(const Options& o)
{
    // Everything that could be read is shown; a damaged file still ends with a failure.
    QString damage;
    WriteOutput(QString(), DumpLanguageFile(o.input, &damage).toUtf8());
    if (!damage.isEmpty())
        Fail(damage);
    return 0;
}

int Po(const Options& o)
{
    const LanguageFile file = ReadOrFail(o.input);
    std::optional<LanguageFile> original;
    if (!o.templateFile.isEmpty())
        original = ReadOrFail(o.templateFile);
    const PoCatalogue catalogue = CatalogueFromLanguageFile(file, original ? &*original : nullptr);
    WriteOutput(o.output, WritePo(catalogue));
    return 0;
}

int Build(const Options& o)
{
    QFile input(o.input);
    if (!input.open(QIODevice::ReadOnly))
        Fail(QStringLiteral("%1: cannot be read (%2)").arg(o.input, input.errorString()));
    PoCatalogue catalogue = ParsePo(input.readAll(), o.input);
    if (!o.completeFrom.isEmpty())
        CompleteFromTemplate(catalogue, ReadOrFail(o.completeFrom));
    BuildOptions options;
    options.baseFolder = QFileInfo(o.input).absolutePath();
    options.programVersion = o.programVersion;
    options.flagFile = o.flag;
    const LanguageFile file = LanguageFileFromCatalogue(catalogue, o.input, options);
    if (!WriteLanguageFile(o.output, file))
        Fail(QStringLiteral("%1: cannot be written").arg(o.output));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (!args.isEmpty() && (args[0] == QLatin1String("--help") || args[0] == QLatin1String("-h"))) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    try {
        const Options options = ParseArguments(args);
        if (options.command == QLatin1String("dump"))
            return Dump(options);
        if (options.command == QLatin1String("po"))
            return Po(options);
        return Build(options);
    } catch (const UsageError& error) {
        std::fprintf(stderr, "brevlin-spk: %s\n%s", error.what(), kUsage);
        return 2;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "brevlin-spk: %s\n", error.what());
        return 1;
    }
}
