// How a user is named and pictured: display name, initials and avatar colour.
#include "core/session/ProfileIdentity.h"

#include <QSet>
#include <QTest>

using namespace kestrow;

namespace {

using Name = std::optional<QString>;

// The user name comes last in the parameters but second in the initializer, because designated
// initializers must follow the order in which the fields are declared. Fields not listed keep
// their defaults.
SessionUser userWith(QString email, Name firstName, Name lastName, Name username) {
    return {.email = std::move(email),
            .username = std::move(username),
            .firstName = std::move(firstName),
            .lastName = std::move(lastName)};
}

} // namespace

class ProfileIdentityTest : public QObject {
    Q_OBJECT

private slots:
    // The rows follow the order of fallback: first and last name, then the user name, then the
    // e-mail up to its first @. The initials come from whichever text was chosen, and "?" stands
    // in when it is empty.
    void names_data() {
        QTest::addColumn<Name>("firstName");
        QTest::addColumn<Name>("lastName");
        QTest::addColumn<Name>("username");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("displayName");
        QTest::addColumn<QString>("initials");
        const Name none;
        // A user name is present here too, but real names win over it.
        QTest::newRow("first and last") << Name("Ada") << Name("Lovelace") << Name("ada") << "ada@x.dev"
                                        << "Ada Lovelace"
                                        << "AL";
        // Each part is trimmed before joining, so exactly one space stands between them.
        QTest::newRow("names are trimmed") << Name("  Ada ") << Name(" Lovelace  ") << none << "a@x.dev"
                                           << "Ada Lovelace"
                                           << "AL";
        // A single word gives its first two letters in upper case, while the display name keeps
        // its own case: "bob" and "BO".
        QTest::newRow("three-letter first name only") << Name("bob") << none << none << "b@x.dev"
                                                      << "bob"
                                                      << "BO";
        QTest::newRow("last name only") << none << Name("Hopper") << none << "g@x.dev"
                                        << "Hopper"
                                        << "HO";
        // Blank text counts as missing, just like an unset optional. Without that the display name
        // here would be empty instead of "grace".
        QTest::newRow("blank names fall to the user name")
            << Name("  ") << Name("") << Name(" grace ") << "g@x.dev"
            << "grace"
            << "GR";
        // A dot does not separate words, so "linus.t" is one word and gives "LI", not "LT".
        QTest::newRow("no names, no user name: the e-mail before @")
            << none << none << none << "linus.t@kernel.example"
            << "linus.t"
            << "LI";
        // Splitting at the last @ would give "odd@name". The empty user name is passed over as
        // well.
        QTest::newRow("only the first @ splits") << none << none << Name("") << "odd@name@x.dev"
                                                 << "odd"
                                                 << "OD";
        // The single letter is neither repeated nor padded to two.
        QTest::newRow("one-letter name") << Name("Q") << none << none << "q@x.dev"
                                         << "Q"
                                         << "Q";
        // The joined name has three words, and only the first two count: J from Jean and L from
        // Luc, nothing from the last name.
        QTest::newRow("several words: first two") << Name("Jean Luc") << Name("Picard") << none << "j@x.dev"
                                                  << "Jean Luc Picard"
                                                  << "JL";
        // The display name stays empty; only the initials get the placeholder.
        QTest::newRow("nothing at all") << none << none << none << ""
                                        << ""
                                        << "?";
        QTest::newRow("address without a local part") << none << none << none << "@x.dev"
                                                      << ""
                                                      << "?";
        // The first letter takes two UTF-16 units in a QString. Counting units would yield that
        // letter alone, or half of it, so the initials have to be taken by code point.
        QTest::newRow("letters outside the basic plane stay whole")
            << Name("𝒜da") << none << none << "m@x.dev"
            << "𝒜da"
            << "𝒜D";
    }
    void names() {
        QFETCH(Name, firstName);
        QFETCH(Name, lastName);
        QFETCH(Name, username);
        QFETCH(QString, email);
        QFETCH(QString, displayName);
        QFETCH(QString, initials);
        const SessionUser user = userWith(email, firstName, lastName, username);
        QCOMPARE(profileDisplayName(user), displayName);
        QCOMPARE(profileInitials(user), initials);
    }

    // A run of mixed white space is one separator, and leading white space makes no empty first
    // word: the words start with "mary" and "ann", giving "MA".
    void initialsSplitAtAnyRunOfWhiteSpace() {
        QCOMPARE(initialsOf("\tmary \n  ann\u00a0smith"), QString("MA"));
        QCOMPARE(initialsOf(" \t "), QString("?"));
    }

    // The remainder of the hash is an index into avatarColors(). For "a" it is 4, which is the
    // fifth colour, 0xFFDC2626.
    void avatarColourIsFixedByTheAddress_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QColor>("colour");
        // FNV-1a 64 of the UTF-8 address ("a" is the algorithm's published test vector, 0xaf63dc4c8601ec8c),
        // modulo 6: the same on every start and every machine.
        QTest::newRow("a") << "a" << QColor::fromRgba(0xFFDC2626);
        QTest::newRow("demo account") << "demo@kestrow.dev" << QColor::fromRgba(0xFF059669);
        // With no bytes to hash, FNV-1a returns its starting value 0xcbf29ce484222325. Modulo 6
        // that is 5, the last colour, so an empty address needs no special case.
        QTest::newRow("empty address") << "" << QColor::fromRgba(0xFF0891B2);
    }
    void avatarColourIsFixedByTheAddress() {
        QFETCH(QString, email);
        QFETCH(QColor, colour);
        const QColor picked = profileAvatarColor(userWith(email, {}, {}, {}));
        QCOMPARE(picked, colour);
        QVERIFY(avatarColors().contains(picked));
    }

    void avatarColoursAreTheSix() {
        // The order matters as much as the values: moving, adding or dropping a colour would give
        // existing users a different avatar.
        QCOMPARE(avatarColors(), (QList<QColor>{QColor::fromRgba(0xFF0EA5E9), QColor::fromRgba(0xFF7C3AED),
                                                QColor::fromRgba(0xFF059669), QColor::fromRgba(0xFFD97706),
                                                QColor::fromRgba(0xFFDC2626), QColor::fromRgba(0xFF0891B2)}));
        // Different addresses spread over the colours rather than sharing one.
        QSet<QRgb> seen;
        // The hash has no random part, so these 60 addresses give the same result on every run and
        // the check for all six colours cannot fail by chance.
        for (int i = 0; i < 60; ++i)
            seen.insert(profileAvatarColor(userWith(QString("user%1@x.dev").arg(i), {}, {}, {})).rgba());
        QCOMPARE(seen.size(), 6);
    }
};

QTEST_GUILESS_MAIN(ProfileIdentityTest)
#include "ProfileIdentityTest.moc"
