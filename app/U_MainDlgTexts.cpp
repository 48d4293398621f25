// The built-in texts of the main window's text store, in the order translations rely on.
#include "app/U_MainDlgTexts.h"

// Builds the English texts once, on the first call, as a function-local static. C++ initialises
// such a static only once even if several threads call it first, so every caller gets the same
// list. The trailing number on each entry is its position, and callers and translation files both
// use that position to find a text. A new text therefore goes after entry 166 and takes the next
// free position. Entries 34 and 99 are placeholders named "unused" that keep the positions after
// them in place. Some texts are whole sentences for message boxes; others are fragments, such as
// "a folder" or "crown", that are put into other sentences.
const QStringList& MainDlgBuiltInTexts()
{
    // Translation files replace these by position: never reorder, insert or remove an entry. An entry
    // the program no longer uses becomes "unused" and keeps its place.
    static const QStringList texts {
        QStringLiteral("No printer found ! Brevlin needs at least a printer to be present. Please install a printer."),  // 0
        QStringLiteral("France"),  // 1
        QStringLiteral("Brazil - ID"),  // 2
        QStringLiteral("Canada"),  // 3
        QStringLiteral("Spain"),  // 4
        QStringLiteral("Incorrect aspect ratio. Picture may be deformed"),  // 5
        QStringLiteral("Albania"),  // 6
        QStringLiteral("Argentina"),  // 7
        QStringLiteral("Australia"),  // 8
        QStringLiteral("Austria"),  // 9
        QStringLiteral("Bahamas"),  // 10
        QStringLiteral("Belarus"),  // 11
        QStringLiteral("Belgium"),  // 12
        QStringLiteral("Belize"),  // 13
        QStringLiteral("Bolivia"),  // 14
        QStringLiteral("Italy - Driving Licence"),  // 15
        QStringLiteral("Bulgaria"),  // 16
        QStringLiteral("China"),  // 17
        QStringLiteral("Colombia"),  // 18
        QStringLiteral("Croatia"),  // 19
        QStringLiteral("Czech Republic"),  // 20
        QStringLiteral("Denmark"),  // 21
        QStringLiteral("Estonia"),  // 22
        QStringLiteral("Finland"),  // 23
        QStringLiteral("Germany"),  // 24
        QStringLiteral("Greece"),  // 25
        QStringLiteral("Hong Kong"),  // 26
        QStringLiteral("Hungary"),  // 27
        QStringLiteral("India"),  // 28
        QStringLiteral("Indonesia"),  // 29
        QStringLiteral("Ireland"),  // 30
        QStringLiteral("Israel"),  // 31
        QStringLiteral("Italy"),  // 32
        QStringLiteral("Jamaica"),  // 33
        QStringLiteral("unused"),  // 34
        QStringLiteral("Kenya"),  // 35
        QStringLiteral("Lebanon"),  // 36
        QStringLiteral("Malaysia"),  // 37
        QStringLiteral("Mexico"),  // 38
        QStringLiteral("Morocco"),  // 39
        QStringLiteral("Netherlands"),  // 40
        QStringLiteral("New Zealand"),  // 41
        QStringLiteral("Nigeria"),  // 42
        QStringLiteral("Norway"),  // 43
        QStringLiteral("Pakistan"),  // 44
        QStringLiteral("Panama"),  // 45
        QStringLiteral("Peru"),  // 46
        QStringLiteral("Philippines"),  // 47
        QStringLiteral("Poland"),  // 48
        QStringLiteral("Portugal"),  // 49
        QStringLiteral("Romania"),  // 50
        QStringLiteral("Russia"),  // 51
        QStringLiteral("Singapore"),  // 52
        QStringLiteral("South Africa"),  // 53
        QStringLiteral("Sweden"),  // 54
        QStringLiteral("Switzerland"),  // 55
        QStringLiteral("Taiwan"),  // 56
        QStringLiteral("Tanzania"),  // 57
        QStringLiteral("Thailand"),  // 58
        QStringLiteral("Trinidad and Tobago"),  // 59
        QStringLiteral("Turkey"),  // 60
        QStringLiteral("United Kingdom"),  // 61
        QStringLiteral("United States"),  // 62
        QStringLiteral("Venezuela"),  // 63
        QStringLiteral("Zimbabwe"),  // 64
        QStringLiteral("Unable to determine picture format. Please contact tech. support."),  // 65
        QStringLiteral("Brazil - Passport"),  // 66
        QStringLiteral("Hungary - Traffic board"),  // 67
        QStringLiteral("Italy - Passport"),  // 68
        QStringLiteral("Load a picture first"),  // 69
        QStringLiteral("A new version of Brevlin is available. Do you want to download update now ?"),  // 70
        QStringLiteral("Brevlin is already up to date."),  // 71
        QStringLiteral("Done !"),  // 72
        QStringLiteral("Chile"),  // 73
        QStringLiteral("China 2G ID"),  // 74
        QStringLiteral("Ecuador"),  // 75
        QStringLiteral("Japan - Visa"),  // 76
        QStringLiteral("Japan - ID"),  // 77
        // The framing of the face.
        QStringLiteral("&Frame the face..."),  // 78
        QStringLiteral("Frame the face"),  // 79
        QStringLiteral("Propose again"),  // 80
        QStringLiteral("OK"),  // 81
        QStringLiteral("Cancel"),  // 82
        QStringLiteral("Looking for the face..."),  // 83
        QStringLiteral("No face found: place the frame by hand."),  // 84
        QStringLiteral("Several faces found: place the frame by hand."),  // 85
        QStringLiteral("The face is turned: turn the picture a quarter first."),  // 86
        QStringLiteral("The face cannot be looked for: %1"),  // 87
        QStringLiteral("Head height: %1 % of the photo (the rule: %2 to %3 %)"),  // 88
        QStringLiteral("Eye line: %1 % of the photo above its bottom (the rule: %2 to %3 %)"),  // 89
        QStringLiteral("inside the rule"),  // 90
        QStringLiteral("outside the rule"),  // 91
        QStringLiteral("The picture is too tight for this format: the head cannot be framed at its size."),  // 92
        QStringLiteral("This format requires a colour photo: restore the original picture instead of greyscale or sepia."),  // 93
        QStringLiteral("Drag the frame to move it, the wheel or its corners to scale it, the arrow keys to nudge it."),  // 94
        QStringLiteral("crown"),  // 95
        QStringLiteral("chin"),  // 96
        QStringLiteral("eyes"),  // 97
        QStringLiteral("This format gives no eye line."),  // 98
        QStringLiteral("unused"),  // 99
        // What the pictures, the printers and the files can tell the user; %1, %2... stand for names and
        // details filled in when the sentence is shown.
        QStringLiteral("The picture is too large: %1 x %2 pixels (at most %3 megapixels)."),  // 100
        QStringLiteral("The picture file is incomplete: it ends before the end of the picture."),  // 101
        QStringLiteral("The picture cannot be read: %1."),  // 102
        QStringLiteral("The picture cannot be read: its pixel records leave part of it undefined."),  // 103
        QStringLiteral("The picture cannot be read: its bitmap header is damaged."),  // 104
        QStringLiteral("The picture file %1 is too large."),  // 105
        QStringLiteral("The picture file %1 is empty."),  // 106
        QStringLiteral("The picture file is empty."),  // 107
        QStringLiteral("The picture file %1 cannot be read: %2."),  // 108
        QStringLiteral("The picture file %1 cannot be opened: %2."),  // 109
        QStringLiteral("%1 is not a picture file: it is %2."),  // 110
        QStringLiteral("a folder"),  // 111
        QStringLiteral("a named pipe"),  // 112
        QStringLiteral("a device"),  // 113
        QStringLiteral("a socket"),  // 114
        QStringLiteral("not a plain file"),  // 115
        QStringLiteral("unreadable"),  // 116
        QStringLiteral("The picture was not loaded: loading was cancelled."),  // 117
        QStringLiteral("it has more than %1 scans"),  // 118
        QStringLiteral("Not a JPEG file: starts with 0x%1 0x%2"),  // 119
        QStringLiteral("Unsupported JPEG process: SOF type 0x%1"),  // 120
        QStringLiteral("Bogus marker length"),  // 121
        QStringLiteral("Empty input file"),  // 122
        QStringLiteral("Premature end of input file"),  // 123
        QStringLiteral("Not enough memory to rotate the picture."),  // 124
        QStringLiteral("%1 cannot be written: %2."),  // 125
        QStringLiteral("the medium is full"),  // 126
        QStringLiteral("The page is empty."),  // 127
        QStringLiteral("%1 cannot be written: the drive %2 is no longer there."),  // 128
        QStringLiteral("The printer %1 cannot be queried"),  // 129
        QStringLiteral("The printer %1 reports no usable page"),  // 130
        QStringLiteral("A print job is already running on %1"),  // 131
        QStringLiteral("The print job could not be started on %1"),  // 132
        QStringLiteral("No print job is running on %1"),  // 133
        QStringLiteral("The print job could not be sent to %1"),  // 134
        QStringLiteral("The printer %1 is no longer installed"),  // 135
        QStringLiteral("No printer is installed"),  // 136
        QStringLiteral("Unknown printer: %1"),  // 137
        QStringLiteral("Invalid JPEG file structure: missing SOS marker"),  // 138
        // More country names of the format catalogue.
        QStringLiteral("Argentina - Passport"),  // 139
        // What the language list can tell the user.
        QStringLiteral("Unable to write the template file \"%1\"%2"),  // 140
        QStringLiteral("Format not supported in this revision"),  // 141
        // What greyscale and sepia can tell the user.
        QStringLiteral("Not enough memory to change the picture."),  // 142
        // The captions of the message boxes.
        QStringLiteral("Message"),  // 143
        QStringLiteral("Warning"),  // 144
        QStringLiteral("Error"),  // 145
        QStringLiteral("Question"),  // 146
        QStringLiteral("Information"),  // 147
        // The unit of inch formats in the format list, as the language abbreviates it.
        QStringLiteral("in"),  // 148
        // The open dialog's name for the pictures it lists.
        QStringLiteral("Pictures"),  // 149
        // The help window.
        QStringLiteral("Close"),  // 150
        QStringLiteral("The help page %1 cannot be read."),  // 151
        // Saving a sheet.
        QStringLiteral("Saved as %1 at %2 dpi"),  // 152
        QStringLiteral("%1 is the picture the photos are made from: the sheet cannot replace it."),  // 153
        QStringLiteral("%1 already exists. Do you want to replace it?"),  // 154
        // Files that are no picture the program reads, and the other kinds of picture.
        QStringLiteral("This file is not a picture Brevlin can open (it looks like %1)."),  // 155
        QStringLiteral("a text file"),  // 156
        QStringLiteral("a web page"),  // 157
        QStringLiteral("a PDF document"),  // 158
        QStringLiteral("a ZIP archive"),  // 159
        QStringLiteral("a GIF picture"),  // 160
        QStringLiteral("a video"),  // 161
        QStringLiteral("a camera's raw picture"),  // 162
        QStringLiteral("This file is not a picture Brevlin can open."),  // 163
        QStringLiteral("The picture cannot be read: its %1 data is damaged."),  // 164
        QStringLiteral("The picture cannot be read: Brevlin cannot decode this kind of %1 picture."),  // 165
        QStringLiteral("Not enough memory to open the picture."),  // 166
    };
    // Returns a reference to the static list rather than a copy, so each call after the first
    // costs nothing. The reference stays valid after the call returns, because the list lives
    // until the program ends. Callers can only read it, because it is const; a translation
    // replaces entries in its own storage and never in this list.
    return texts;
}
