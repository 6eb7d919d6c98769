#pragma once
// Base of every window that asks the server for something: registers the
// window (its handle is sent as HNDL) and turns result notices into onResult().
#include "platform/ResultNotice.h"

#include <QEvent>
#include <QWidget>

template <class Base>
class TResultWindow : public Base, public TResultReceiver {
public:
    explicit TResultWindow(QWidget* parent = nullptr, Qt::WindowFlags f = Qt::WindowFlags())
        : Base(parent, f), TResultReceiver(this)
    {
    }

protected:
    bool event(QEvent* e) override
    {
        if (handleResultEvent(e))
            return true;
        return Base::event(e);
    }
};
