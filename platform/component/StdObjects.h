#pragma once
// The standard objects that a container and its controls hand each other by reference: the
// font object, the picture object and the drag-and-drop data object. Each creator returns an
// object with one reference, which the caller releases.

#include <QFont>
#include <QImage>
#include <QString>

#include "platform/component/Com.h"

class QMimeData;

namespace component {

IFont* CreateStdFont(const QString& name, double points, bool bold = false, bool italic = false,
                     bool underline = false, bool strikethrough = false);
IFont* CreateStdFont(const QFont& font);
IPicture* CreateStdPicture(const QImage& image);
// Wraps data that lives elsewhere (a drop event's); with owns the object deletes it when the
// last reference goes.
IDataObject* CreateDataObject(QMimeData* data, bool owns);

}  // namespace component
