// TLanguageRecord: one language's description, a language file applied to the running forms, and the
// translators' template written from them.
#include "lang/C_LangRecord.h"

#include "platform/Component.h"

#include <QApplication>
#include <QBuffer>
#include <QHash>
#include <QMessageBox>
#include <QObject>
#include <QWidget>

#include <optional>

using namespace platform;

namespace {

const QString kCaption = QStringLiteral("Caption");
const QString kText = QStringLiteral("Text");
const QString kHint = QStringLiteral("Hint");
const QString kShowHint = QStringLiteral("ShowHint");
const QString kItemIndex = QStringLiteral("ItemIndex");
const QString kAlignment = QStringLiteral("alignment");
const QString kLayout = QStringLiteral("Layout");
const QString kItems = QStringLiteral("Items");
const QString kLines = QStringLiteral("Lines");

// Leading and trailing blanks and control characters removed.
QString Trimmed(const QString& text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text[first].unicode() <= ' ')
        ++first;
    while (last > first && text[last - 1].unicode() <= ' ')
        --last;
    return text.mid(first, last - first);
}

using PathIndex = QHash<QString, QObject*>;

// Paths compared without regard to letter case; the first component of a path wins.
PathIndex IndexPaths(const QList<ComponentPath>& paths)
{
    PathIndex index;
    for (const ComponentPath& entry : paths) {
        const QString key = entry.path.toCaseFolded();
        if (!index.contains(key))
            index.insert(key, entry.component);
    }
    return index;
}

// Applies one block's texts to `component`. Revision 0 blocks carry no hint flag and no layout and leave the
// selection alone.
void ApplyBlock(QObject* component, const LanguageBlock& block, bool legacy)
{
    const std::optional<int> itemIndex = legacy ? std::nullopt : ReadIntProperty(component, kItemIndex);
    if (block.layout == 1) {
        WriteIntProperty(component, kAlignment, 1);
        WriteIntProperty(component, kLayout, 0);
    } else if (block.layout == 2) {
        WriteIntProperty(component, kAlignment, 0);
        WriteIntProperty(component, kLayout, 1);
    }
    if (block.caption.translated) {
        if (HasProperty(component, kCaption))
            WriteTextProperty(component, kCaption, block.caption.text);
        else
            WriteTextProperty(component, kText, block.caption.text);
    }
    if (block.hint.translated && HasProperty(component, kHint)) {
        WriteTextProperty(component, kHint, block.hint.text);
        if (!legacy)
            WriteIntProperty(component, kShowHint, block.showHint ? 1 : 0);
    }
    if (block.items.translated) {
        // Line i replaces entry i: nothing is added or removed, so positions keep their meaning.
        if (HasProperty(component, kItems))
            ReplaceStrings(component, kItems, block.items.lines);
        else
            ReplaceStrings(component, kLines, block.items.lines);
    }
    // Replacing entry texts may have cleared the selection.
    if (itemIndex)
        WriteIntProperty(component, kItemIndex, *itemIndex);
}

void SetDefaultCharset(QObject* component)
{
    if (ReadFont(component))
        WriteFont(component, ComponentFont { QString(), 1, 0 });
}

// The template block of a component: its caption or text, hint, and items or lines; nothing when it has none.
std::optional<LanguageBlock> TemplateBlock(const ComponentPath& entry)
{
    QObject* component = entry.component;
    LanguageBlock block;
    block.path = entry.path;
    const std::optional<QString> caption = ReadTextProperty(component, kCaption);
    if (caption && !Trimmed(*caption).isEmpty()) {
        block.caption.text = *caption;
    } else if (const std::optional<QString> text = ReadTextProperty(component, kText);
               text && !Trimmed(*text).isEmpty()) {
        block.caption.text = *text;
    }
    if (const std::optional<QString> hint = ReadTextProperty(component, kHint); hint && !Trimmed(*hint).isEmpty()) {
        block.hint.text = *hint;
        block.showHint = ReadIntProperty(component, kShowHint).value_or(1) != 0;
    }
    const std::optional<QStringList> items = ReadStringsProperty(component, kItems);
    if (items && !items->isEmpty()) {
        block.items.lines = *items;
    } else if (const std::optional<QStringList> lines = ReadStringsProperty(component, kLines);
               lines && !lines->isEmpty()) {
        block.items.lines = *lines;
    }
    if (block.caption.text.isEmpty() && block.hint.text.isEmpty() && block.items.lines.isEmpty())
        return std::nullopt;
    return block;
}

} // namespace

TLanguageRecord::TLanguageRecord(quint16 writeRevision, QObject* root, const QStringList* excluded)
    : m_writeRevision(writeRevision)
    , m_root(root)
    , m_excluded(excluded)
{
}

QImage TLanguageRecord::FlagPicture() const
{
    if (m_description.flagBitmap.isEmpty())
        return {};
    return QImage::fromData(m_description.flagBitmap, "BMP");
}

void TLanguageRecord::SetFlagPicture(const QImage& picture)
{
    m_description.flagBitmap.clear();
    if (picture.isNull())
        return;
    QBuffer buffer(&m_description.flagBitmap);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, "BMP"))
        m_description.flagBitmap.clear();
}

bool TLanguageRecord::IsExcluded(const QString& name, const QString& path) const
{
    return m_excluded
        && (m_excluded->contains(name, Qt::CaseInsensitive) || m_excluded->contains(path, Qt::CaseInsensitive));
}

void TLanguageRecord::TakeDescription(const LanguageDescription& read, LanguageFileStatus status)
{
    // Records 0 to 5 come first in every revision; the others only as far as the file's revision has them.
    m_description.revision = read.revision;
    m_description.languageCode = read.languageCode;
    m_description.listName = read.listName;
    m_description.headerName = read.headerName;
    m_description.listDetail = read.listDetail;
    m_description.notes = read.notes;
    m_description.flagBitmap = read.flagBitmap;
    if (status != LanguageFileStatus::Read)
        return;
    m_description.charset = read.charset;
    if (read.revision == 0)
        return;
    m_description.programVersion = read.programVersion;
    if (read.revision >= 2) {
        m_description.spareFlag = read.spareFlag;
        m_description.spareText1 = read.spareText1;
        m_description.spareText2 = read.spareText2;
    }
    m_description.imeName = read.imeName;
    m_description.fontName = read.fontName;
    if (read.revision == 4)
        m_description.minFontSize = read.minFontSize;
}

bool TLanguageRecord::ApplyFile(const QString& fileName)
{
    LanguageFile file;
    const LanguageFileStatus status = ReadLanguageFile(fileName, file);
    if (status != LanguageFileStatus::Read && status != LanguageFileStatus::UnsupportedRevision)
        return false;
    TakeDescription(file.description, status);
    if (status == LanguageFileStatus::UnsupportedRevision)
        throw LanguageFileError("Format not supported in this revision");
    if (file.description.revision == 0)
        ApplyLegacyBlocks(file);
    else
        ApplyBlocks(file);
    return true;
}

void TLanguageRecord::ApplyBlocks(const LanguageFile& file)
{
    const QList<ComponentPath> paths = CollectComponents(
        m_root, [this](const QString& name, const QString& path) { return IsExcluded(name, path); });

    // Fonts: the main window's face is the one a language replaces; every font takes the file's character set
    // and, from revision 4, at least its smallest size.
    std::optional<ComponentFont> reference = ReadFont(MainForm());
    if (!reference && !MainForm())
        reference = ReadFont(m_root);
    const bool raise = file.description.revision == 4;
    for (const ComponentPath& entry : paths) {
        const std::optional<ComponentFont> font = ReadFont(entry.component);
        if (!font)
            continue;
        ComponentFont changed { QString(), m_description.charset, 0 };
        if (reference && font->face == reference->face)
            changed.face = m_description.fontName;
        if (raise && font->size < m_description.minFontSize)
            changed.size = m_description.minFontSize;
        WriteFont(entry.component, changed);
    }

    const PathIndex index = IndexPaths(paths);
    for (const LanguageBlock& block : file.blocks) {
        if (QObject* component = index.value(block.path.toCaseFolded()))
            ApplyBlock(component, block, false);
    }
    for (ScreenFont screen : { ScreenFont::Hint, ScreenFont::Icon, ScreenFont::Menu })
        SetScreenFontCharset(screen, m_description.charset);
}

void TLanguageRecord::ApplyLegacyBlocks(const LanguageFile& file)
{
    // The oldest files know the forms of the root and the components on them, nothing deeper, and use the
    // default character set throughout.
    QList<ComponentPath> paths;
    for (QObject* owned : OwnedComponents(m_root)) {
        SetDefaultCharset(owned);
        if (!IsForm(owned))
            continue;
        const QString form = ComponentName(owned);
        paths.append({ form, owned });
        for (QObject* component : OwnedComponents(owned)) {
            SetDefaultCharset(component);
            const QString name = ComponentName(component);
            if (!name.isEmpty())
                paths.append({ form + QLatin1Char('.') + name, component });
        }
    }
    const PathIndex index = IndexPaths(paths);
    for (const LanguageBlock& block : file.blocks) {
        if (QObject* component = index.value(block.path.toCaseFolded()))
            ApplyBlock(component, block, true);
    }
}

bool TLanguageRecord::ExportTemplate(const QString& fileName)
{
    TStorefile store(LanguageFileSignature(), fileName);
    store.Erase();
    if (!store.Open())
        return false;
    bool written = AppendDescription(store, m_description, m_writeRevision);
    const QList<ComponentPath> paths = CollectComponents(
        m_root, [this](const QString& name, const QString& path) { return IsExcluded(name, path); });
    for (qsizetype i = 0; written && i < paths.size(); ++i) {
        // A block is built whole before it is written: a component that fails leaves no part of a block that
        // would shift every later one.
        std::optional<LanguageBlock> block;
        try {
            block = TemplateBlock(paths[i]);
        } catch (const std::exception& error) {
            ShowMessage(
                QStringLiteral("Exception %1 - component No %2").arg(QString::fromLocal8Bit(error.what())).arg(i));
            continue;
        }
        if (block)
            written = AppendBlock(store, *block, m_description.charset);
    }
    return store.Close() && written;
}

void TLanguageRecord::ShowMessage(const QString& text) const
{
    if (m_showMessage) {
        m_showMessage(text);
        return;
    }
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        qWarning("%s", qPrintable(text));
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, QCoreApplication::applicationName(), text, QMessageBox::Ok);
    box.exec();
}
