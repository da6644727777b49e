#include "core/document/CKestrixDocHost.h"

#include "core/document/CKestrixDoc.h"

namespace kestrix {

void CKestrixDocHost::BuildHomePage(CKestrixDoc* doc) {
    doc->BuildHomePage();
}

} // namespace kestrix
