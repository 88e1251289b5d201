// Owns a thread with its own event loop and one object living on it, as the VPN host lives on its host
// thread. The object is configured before it moves and is deleted on its own thread at the end.
#pragma once

#include <QObject>
#include <QThread>
#include <memory>

namespace kestrow::testing {

template <typename T>
class OnThread {
public:
    explicit OnThread(std::unique_ptr<T> object)
        : object_(object.release()) {
        // Deferred deletions are the one thing a thread still carries out after its event loop has
        // stopped; a call queued to the object could be left behind by quit(), and the object with it.
        QObject::connect(&thread_, &QThread::finished, object_, &QObject::deleteLater);
        thread_.start();
        object_->moveToThread(&thread_);
    }
    ~OnThread() {
        thread_.quit();
        thread_.wait();
    }
    OnThread(const OnThread&) = delete;
    OnThread& operator=(const OnThread&) = delete;

    QThread* thread() { return &thread_; }

private:
    QThread thread_;
    T* object_;
};

} // namespace kestrow::testing
