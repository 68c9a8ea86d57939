#pragma once
// The image-file check every window runs before it loads, shows, turns, publishes, lists, prints
// or reads the EXIF data of a file. It lives in the shell so that every tool window can use it;
// the browser's modViews includes this header.

#include <QString>

namespace modViews {

// True when the file at sPath is an image the imaging component can read. Otherwise False,
// after telling the user why (directory gone, file gone, file unreadable): a plain warning, or
// with bAsk a Yes/No "Continue?" question whose No sets CancelRequested. A missing directory
// always sets CancelRequested. While start-up runs (the splash is visible) nothing is shown and
// CancelRequested is left alone. Never clears CancelRequested.
bool ValidImage(const QString& sPath, bool bAsk);

// The first half of ValidImage: whether the imaging component reads the file's header as an
// image, telling nobody. Safe on a worker thread, so that a list can look ahead of its loop.
bool ReadableImage(const QString& sPath);

// The second half of ValidImage for a file found unreadable in another way (its header reads but
// its picture does not decode): the same warning or question, the same cancel rules. Returns
// False. With the failure's description: a picture that does not fit in the memory available
// (imaging::IsMemoryFailure) is "<file> is too large for the memory available." instead of
// "is invalid.", as the file itself is sound.
bool UnreadableImage(const QString& sPath, bool bAsk, const QString& failure = QString());

}  // namespace modViews
