/*
 * Keeps a single reading for the process and looks its words up each time the text is asked for. A
 * new reading and a language switch both raise textChanged, so bindings ask again.
 */
#include "core/widgets/ProtectionStatus.h"

#include "core/i18n/Texts.h"
#include "l10n/gen/AppL10n.h"

#include <QJSEngine>

namespace kestrow {

ProtectionStatus::ProtectionStatus() {
    connect(&Texts::instance(), &Texts::currentChanged, this, &ProtectionStatus::textChanged);
}

ProtectionStatus& ProtectionStatus::instance() {
    static ProtectionStatus status;
    return status;
}

ProtectionStatus* ProtectionStatus::create(QQmlEngine*, QJSEngine*) {
    ProtectionStatus* status = &instance();
    // The instance is a static, so a QML engine that owned it could try to delete it.
    QJSEngine::setObjectOwnership(status, QJSEngine::CppOwnership);
    return status;
}

void ProtectionStatus::setReading(Reading reading) {
    if (reading == reading_)
        return;
    reading_ = reading;
    emit textChanged();
}

QString ProtectionStatus::text() const {
    return textOf(reading_, *Texts::instance().current());
}

QString ProtectionStatus::textOf(Reading reading, const AppL10n& texts) {
    switch (reading) {
    case Reading::Protected:
        return texts.protectedText();
    case Reading::Connecting:
        return texts.connecting();
    case Reading::Disconnecting:
        return texts.disconnecting();
    case Reading::Exposed:
        // Leaving the switch here means a value outside the enumeration also reads as exposed.
        break;
    }
    return texts.exposed();
}

} // namespace kestrow
