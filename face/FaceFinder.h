// The face finder: the face, the eye centres, the chin and the crown of the one person in a portrait.
#pragma once

#include "sheet/FaceMarks.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <memory>

enum class FaceStatus { Found, NoFace, SeveralFaces, Turned, ModelUnavailable };

struct FaceSearch {
    FaceStatus status = FaceStatus::NoFace;
    FaceMarks marks;  // valid when Found
    QString error;    // why the models could not be read, when ModelUnavailable
};

// English words of a status for logs and the command line: "no face found", "several faces", "the face is turned", ...
const char* FaceStatusText(FaceStatus status);

// Finds faces with a HOG face detector and places 68 landmarks on the face with a cascade of regression trees,
// both from dlib; the landmark model is the one Debian's libdlib-data installs. The models are loaded on first
// use, once, by whichever thread asks first; afterwards every member is safe to call from any thread at once.
class FaceFinder {
public:
    FaceFinder();  // loads nothing: cheap, so start-up stays fast
    ~FaceFinder();
    FaceFinder(const FaceFinder&) = delete;
    FaceFinder& operator=(const FaceFinder&) = delete;

    // Folder where prepared copies of the models are kept between runs; empty: keep none. Default:
    // $BREVLIN_FACE_CACHE, else ~/.cache/brevlin (XDG_CACHE_HOME respected). Call before the first Load/Find.
    void SetCacheFolder(const QString& folder);
    // Loads the models once; any thread; thread-safe; idempotent. False (and LoadError()) when missing or damaged.
    bool Load();
    QString LoadError() const;
    // Finds the face in `picture` (any format, upright pixels, may be a reduced copy of the real picture). Marks
    // are returned in the pixels of a picture of `uprightSize` (the full picture); when `uprightSize` is empty,
    // in `picture`'s own pixels. Loads the models if needed. Thread-safe.
    FaceSearch Find(const QImage& picture, QSize uprightSize = {}) const;

private:
    struct Models;
    Models& LoadedModels() const;
    std::unique_ptr<Models> m_models;
};
