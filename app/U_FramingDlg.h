// TFramingDlg: the framing window, where the user frames the face for the chosen photo format.
#pragma once

#include "sheet/FaceMarks.h"
#include "sheet/FormatRules.h"

#include <QDialog>
#include <QImage>
#include <QRect>
#include <QString>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class TFramingView;

// What the window frames.
struct FramingSubject {
    QImage picture;  // the picture as shown: upright, turned and adjusted; may be 24 megapixels
    double aspect = 35.0 / 45;  // the format's width over height
    FormatRule rule;  // the format's rule
    QString formatLabel;  // e.g. "35 x 45 mm (Germany)", shown in the window
    bool colourLost = false;  // greyscale or sepia is applied to the picture
    std::optional<QRect> frame;  // the frame set before (upright picture pixels), if any
};

// Shows the picture with a frame of the format's proportions that the user moves and scales, the format's
// bands, and in words and colour how the head and the eye line lie against the rule. The face arrives later
// from a background search (SetFace); without a frame set before, the frame is then proposed from it.
// Accepted with OK (Frame() is the result), rejected with Cancel or Escape. Its texts come from the main
// window's text store. User-interface thread only.
class TFramingDlg : public QDialog {
    Q_OBJECT

public:
    // `text` gives the text of a position of the main window's text store, in the current language.
    explicit TFramingDlg(std::function<QString(int)> text, QWidget* parent = nullptr);

    // Shows the subject: its frame, or a centred frame of the format's proportions until the face is known.
    void SetSubject(const FramingSubject& subject);
    // The face search's outcome: the marks when one face was found, else none and the words to show (already
    // translated). Without a frame set before, the frame is proposed from the marks at once.
    void SetFace(const std::optional<FaceMarks>& marks, const QString& status);
    // The frame as it stands (upright picture pixels, the format's proportions).
    QRect Frame() const;
    // Texts again after a language switch.
    void Retranslate();

    // Sets the frame the face proposes ("Propose again"); does nothing while no face is known.
    void ProposeAgain();

    TFramingView* View() const { return m_view; }

private:
    void ShowStatus();

    std::function<QString(int)> m_text;
    FramingSubject m_subject;
    std::optional<FaceMarks> m_marks;
    std::optional<QString> m_faceStatus;  // none while the search runs
    bool m_keepFrame = false;  // the subject came with a frame: the face does not move it
    bool m_tooTight = false;  // the face's proposal could not meet the rule

    TFramingView* m_view = nullptr;
    QLabel* m_format_lbl = nullptr;
    QLabel* m_face_lbl = nullptr;
    QLabel* m_head_lbl = nullptr;
    QLabel* m_eyes_lbl = nullptr;
    QLabel* m_tight_lbl = nullptr;
    QLabel* m_colour_lbl = nullptr;
    QLabel* m_help_lbl = nullptr;
    QPushButton* m_propose_btn = nullptr;
    QPushButton* m_ok_btn = nullptr;
    QPushButton* m_cancel_btn = nullptr;
};
