// The field for a mailed code: digits only, at most six, with the number keyboard.
import QtQuick
import Kestrow.Core

AuthTextField {
    label: Texts.current.verificationCode
    hint: "123456"
    keyboard: "number"
    icon: "lock"
    action: "done"
    validator: RegularExpressionValidator { regularExpression: /[0-9]{0,6}/ }
}
