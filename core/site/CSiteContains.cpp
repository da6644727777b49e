#include "core/site/CSiteContains.h"

namespace kestrix {

SiteField CSiteContains::Field() const {
    std::string where = Where();
    if (where.empty()) {
        const std::string owner = Element().parent().name();
        if (owner != "rule") {
            where = owner;
        }
    }
    if (where == "href") {
        return SiteField::href;
    }
    if (where == "descr") {
        return SiteField::descr;
    }
    if (where == "descrl") {
        return SiteField::descrl;
    }
    if (where == "location") {
        return SiteField::location;
    }
    if (where == "company") {
        return SiteField::company;
    }
    if (where == "state") {
        return SiteField::state;
    }
    return SiteField::text;
}

} // namespace kestrix
