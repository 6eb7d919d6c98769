/*
 * Detects a camera and takes the holder's picture through Qt Multimedia when QUORVEL_HAVE_CAMERA
 * is set; without it, both functions report no camera and return a null image.
 * CaptureCameraPicture builds a modal dialog around a capture session that joins the default
 * camera, an image capture object and a video widget preview. The take button asks for a still
 * image. The captured image closes the dialog with accept, and a camera error closes it with
 * reject and keeps the error text.
 */
#include "ui/users/UserCamera.h"

#include "platform/ResStrings.h"

#if QUORVEL_HAVE_CAMERA
#include <QCamera>
#include <QDialog>
#include <QHBoxLayout>
#include <QImageCapture>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVideoWidget>
#endif

bool CameraPresent()
{
#if QUORVEL_HAVE_CAMERA
    return !QMediaDevices::videoInputs().isEmpty();
#else
    return false;
#endif
}

QImage CaptureCameraPicture(QWidget* parent, QString* error)
{
#if QUORVEL_HAVE_CAMERA
    const QCameraDevice device = QMediaDevices::defaultVideoInput();
    // With no default camera the result is a null image and error is not written at all.
    if (device.isNull())
        return QImage();
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("frmUserCamera"));
    dialog.setWindowTitle(ResStr(Rs::UsersCameraCaption));
    auto* view = new QVideoWidget(&dialog);
    view->setMinimumSize(480, 360);
    auto* take = new QPushButton(ResStr(Rs::UsersCameraTake), &dialog);
    take->setDefault(true);
    auto* cancel = new QPushButton(ResStr(Rs::ButtonCancel), &dialog);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(take);
    buttons->addWidget(cancel);
    auto* lay = new QVBoxLayout(&dialog);
    lay->addWidget(view, 1);
    lay->addLayout(buttons);

    QCamera camera(device);
    QImageCapture capture;
    QMediaCaptureSession session;
    session.setCamera(&camera);
    session.setImageCapture(&capture);
    session.setVideoOutput(view);
    QImage taken;
    QString failure;
    QObject::connect(take, &QPushButton::clicked, &dialog, [&] {
        // A click before the capture object is ready does nothing and the dialog stays open.
        if (capture.isReadyForCapture())
            capture.capture();
    });
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    QObject::connect(&capture, &QImageCapture::imageCaptured, &dialog, [&](int, const QImage& img) {
        taken = img;
        dialog.accept();
    });
    QObject::connect(&camera, &QCamera::errorOccurred, &dialog, [&](QCamera::Error, const QString& text) {
        failure = text;
        dialog.reject();
    });
    // The camera runs only while the modal dialog is up; exec() blocks until take, cancel or an
    // error closes it.
    camera.start();
    dialog.exec();
    camera.stop();
    // failure stays empty when the dialog closed without a camera error, whether a picture was
    // taken or the operator cancelled.
    if (error)
        *error = failure;
    return taken;
#else
    Q_UNUSED(parent);
    Q_UNUSED(error);
    return QImage();
#endif
}
