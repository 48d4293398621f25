// TLanguageChoice: the control with which the user picks the interface language from the language list.
#pragma once

#include <QFrame>
#include <QPointer>

#include <functional>

class QLabel;
class QListWidget;
class QPainter;
class TLangList;

// A bordered panel with the name of the current language on top, a line, and the list of languages, one
// 32-pixel row each with its flag framed in cream and its display text. Picking a row with the mouse or the
// keyboard switches the whole program to that language. Owns its three inner controls; drives a language
// list it does not own. Once attached it chains itself into the list's AfterLanguageSwitch (set that handler
// before attaching) and gives the list back its handler when it is detached or destroyed. User-interface
// thread only.
class TLanguageChoice : public QFrame {
    Q_OBJECT
    Q_PROPERTY(bool AutoComplete READ AutoComplete WRITE SetAutoComplete)

public:
    using NotifyEvent = std::function<void(QObject* sender)>;

    explicit TLanguageChoice(QWidget* parent = nullptr);
    ~TLanguageChoice() override;

    TLangList* LanguageList() const { return m_list; }
    // Attaches `list`: enumerates its files, shows its entries and chains into its AfterLanguageSwitch. A
    // null list empties the rows.
    void SetLanguageList(TLangList* list);

    QListWidget* InnerList() const { return m_innerList; }
    QFrame* Separator() const { return m_separator; }
    QLabel* HeaderLabel() const { return m_headerLabel; }

    // Called after the user has picked a row.
    void SetOnClick(NotifyEvent handler) { m_onClick = std::move(handler); }
    // Typing selects the row whose text starts with the keys typed.
    bool AutoComplete() const;
    void SetAutoComplete(bool on);

    // Runs after every successful switch of the attached list: selects its entry, calls the handler the list
    // had before, and shows the language's name after two spaces.
    void LanguageAfterSwitch();
    // The user picked the selected row: switches the list to it and shows the language's name.
    void InnerListClick();
    // The text row `index` shows: its language's name, with a check mark for the language the program speaks.
    QString RowCaption(int index) const;
    // Shows the language the program speaks now: its row current and marked, its name in the header.
    void ShowCurrent();
    // Draws row `index` into `rect` with `background` and `textColor` (the canvas colours of a selected or
    // unselected row); the language the program speaks now is written in bold with a check mark after it.
    void DrawRow(
        QPainter& painter, int index, const QRect& rect, const QBrush& background, const QColor& textColor) const;

    QSize sizeHint() const override { return { 121, 100 }; }

private:
    struct ChainedHook;
    void Detach();

    QPointer<TLangList> m_list;
    QListWidget* m_innerList = nullptr;
    QFrame* m_separator = nullptr;
    QLabel* m_headerLabel = nullptr;
    NotifyEvent m_onClick;
    std::function<void(QObject*)> m_savedAfterSwitch;
};
