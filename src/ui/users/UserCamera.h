#pragma once
// A camera attached to the workstation, for the holder's picture. Built with
// Qt Multimedia where the build has it; without it (or without a camera)
// CameraPresent() is false and no picture is taken.
#include <QImage>

class QWidget;

// True when the build can use cameras and at least one is attached.
bool CameraPresent();
// Shows the default camera's picture in a small modal window until the
// operator takes a picture ("Снимай") or closes it. A null image when none was
// taken; error receives why the camera could not be used, when it could not.
QImage CaptureCameraPicture(QWidget* parent, QString* error = nullptr);
