/*
 * Equality of two users, decided by five fields; a field added later goes unnoticed until listed
 * here.
 */
#include "User.h"

namespace kestrow {

bool User::operator==(const User& other) const {
    return fields_.id == other.fields_.id && fields_.email == other.fields_.email &&
           fields_.role == other.fields_.role && fields_.status == other.fields_.status &&
           fields_.emailVerified == other.fields_.emailVerified;
}

} // namespace kestrow
