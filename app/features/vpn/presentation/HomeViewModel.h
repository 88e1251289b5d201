// The home page's session side: the route's own auth controller, checked when the page opens, and
// signing out from it.
#pragma once

#include "core/router/Navigator.h"
#include "core/router/PageViewModel.h"

#include <QtQml/qqmlregistration.h>
#include <memory>

namespace kestrow {

class AuthBloc;

class HomeViewModel : public PageViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the route")

    /// The signed-in user's e-mail address once the session check knows it; empty before.
    Q_PROPERTY(QString email READ email NOTIFY emailChanged)

public:
    HomeViewModel(std::shared_ptr<AuthBloc> bloc, Navigator navigator, QObject* parent = nullptr);
    ~HomeViewModel() override;

    QString email() const { return email_; }

    // Ends the session and goes to sign-in at once; the sign-out finishes in the background.
    Q_INVOKABLE void signOut();

    void close() override;

signals:
    void emailChanged();

private:
    std::shared_ptr<AuthBloc> bloc_;
    Navigator navigator_;
    QString email_;
};

} // namespace kestrow
