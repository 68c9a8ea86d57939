#pragma once
// The arithmetic and matching behind the main window's file commands, free of widgets so that
// it can be checked by tables.

#include <QSize>
#include <QString>
#include <QStringList>
#include <QVector>

namespace fileCommands {

// The wallpaper's share of the screen: the "Percent of Screen" setting / 100 in single precision,
// kept when it lies in 0.1 .. 1.0 (both compared in single precision), else 1.0.
float WallpaperFactor(double percentOfScreen);

// The wallpaper's size in pixels for a w x h picture on a screen of SW x SH twips at TX, TY twips
// per pixel: the longer side of the picture fills the factor's share of the screen's matching
// side, the other keeps the aspect ratio (a square picture follows the landscape rule). Rounded
// halves to even; a division by zero or a size beyond 32 bits is the overflow error.
QSize WallpaperSize(int w, int h, double percentOfScreen, float SW, float SH, float TX, float TY);

// The thumbnail views (1-based numbers) that stay after a delete or a move, in the order of the
// selected list entries that are left: each entry takes the view that shows a file of exactly its
// name. Matching is by name only, so a list sorted differently from the grid still finds each
// file's own picture, and no view is taken twice.
QVector<int> KeptThumbnails(const QStringList& selectedEntries, const QVector<QString>& viewFileNames);

// "Delete failed: a.jpg / b.jpg  " (at most five names, then how many more), each name as
// os::ShownName shows it, in the one line of a status bar (os::ShownNameLine).
QString FailureStatus(const QString& verb, const QStringList& fileNames);

// Where the destination dialog of move and copy starts: the top folder of the volume that holds
// the directory (the root of its drive), with one trailing "/".
QString VolumeRootOf(const QString& directory);

}  // namespace fileCommands
