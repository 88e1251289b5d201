#include "TextFit.h"

#include "core/automation/ItemVisibility.h"
#include "core/i18n/Texts.h"

#include <QMetaProperty>
#include <QQuickItem>
#include <QSet>

namespace kestrow::testing {

namespace {

// Less than a pixel is rounding, not a cut.
constexpr qreal kTolerance = 1.0;

QString placeOf(const QQuickItem& item) {
    for (const QQuickItem* at = &item; at; at = at->parentItem()) {
        if (!at->objectName().isEmpty())
            return at == &item ? at->objectName() : "in " + at->objectName();
    }
    return QStringLiteral("unnamed");
}

// Every text of the current catalogue, as written and in capitals, as labels show some of them.
QSet<QString> catalogueTexts() {
    const AppL10n& catalogue = *Texts::instance().current();
    const QMetaObject& meta = AppL10n::staticMetaObject;
    QSet<QString> texts;
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
        const QString text = meta.property(i).read(&catalogue).toString();
        texts << text << text.toUpper();
    }
    return texts;
}

// A name, a subject or an address is elided where it is too long by design; a text of the catalogue
// elided is a label that does not fit.
QString problemOf(const QQuickItem& text, const QSet<QString>& catalogue) {
    const qreal contentWidth = text.property("contentWidth").toReal();
    const qreal contentHeight = text.property("contentHeight").toReal();
    if (text.property("truncated").toBool() && catalogue.contains(text.property("text").toString()))
        return QStringLiteral("cut short");
    if (contentWidth > text.width() + kTolerance)
        return QStringLiteral("%1 px wide in %2").arg(qRound(contentWidth)).arg(qRound(text.width()));
    if (contentHeight > text.height() + kTolerance)
        return QStringLiteral("%1 px high in %2").arg(qRound(contentHeight)).arg(qRound(text.height()));
    return {};
}

void collect(QQuickItem& item, const QSet<QString>& catalogue, QStringList& found) {
    if (!item.isVisible() || item.opacity() <= 0)
        return;
    // Editable fields scroll their text and inputs are the user's own; only labels are checked.
    if (item.inherits("QQuickText") && isShown(&item) && !item.property("text").toString().isEmpty()) {
        const QString problem = problemOf(item, catalogue);
        if (!problem.isEmpty()) {
            found << QStringLiteral("%1 \"%2\": %3")
                         .arg(placeOf(item), item.property("text").toString().left(60), problem);
        }
    }
    for (QQuickItem* child : item.childItems())
        collect(*child, catalogue, found);
}

} // namespace

QStringList overflowingTexts(QQuickItem& root) {
    QStringList found;
    collect(root, catalogueTexts(), found);
    return found;
}

} // namespace kestrow::testing
