// Scripts of the results page and of the category wizard's site page.
// Needs browser.js.

var BULLETS = "../images/bullets/";

// Number of ticked sites on the site page; the program reads it from the
// page title, which updateTitle writes once the ticking has paused.
var g_checkdSitesCount = 0;
var g_titleTimer = null;

function expandCategory(id) {
    var image = getElement("img" + id);
    if (image) {
        image.src = BULLETS + "minus.gif";
    }
    changeObjectDisplay("tr" + id, "");
}

function collapseCategory(id) {
    var image = getElement("img" + id);
    if (image) {
        image.src = BULLETS + "plus.gif";
    }
    changeObjectDisplay("tr" + id, "none");
}

function isExpanded(id) {
    var image = getElement("img" + id);
    return image ? image.src.indexOf("minus.gif") >= 0 : null;
}

function expandCollapseCategory(id) {
    var expanded = isExpanded(id);
    if (expanded === null) {
        return false;
    }
    if (expanded) {
        collapseCategory(id);
    } else {
        expandCategory(id);
    }
    return true;
}

function expandCollapseCategorySite(id) {
    return expandCollapseCategory(id);
}

function expandCollapseSearch() {
    return expandCollapseCategory("SearchCriteria");
}

// Only web addresses are opened from our pages: anything else (javascript:,
// file:, data:) could run script with the page's rights.
function isWebAddress(url) {
    return typeof url == "string" && /^https?:\/\//i.test(url);
}

// Some sites hand out an offer only to a visitor who has seen their home
// page first: open that, then the offer in the same window.
function openByRoot(rootUrl, realUrl) {
    if (isWebAddress(rootUrl)) {
        window.open(rootUrl, "_kestrix");
    }
    if (isWebAddress(realUrl)) {
        window.setTimeout(function () {
            window.open(realUrl, "_kestrix");
        }, 10000);
    }
    return false;
}

// Result links carry both addresses as data attributes, so that no value of
// a fetched page is ever part of a script's text.
function openByRootLink(link) {
    openByRoot(link.getAttribute("data-openroot"), link.getAttribute("data-href"));
    return false;
}

function notifyCheckedChanged() {
    if (g_titleTimer !== null) {
        window.clearTimeout(g_titleTimer);
    }
    g_titleTimer = window.setTimeout(updateTitle, 250);
}

function updateTitle() {
    g_titleTimer = null;
    document.title = "g_checkdSitesCount=" + g_checkdSitesCount;
}

function selectUnselectCategorySite(id) {
    var image = getElement("img" + id);
    if (!image) {
        return false;
    }
    if (image.src.indexOf("check.gif") < 0) {
        checkSite(id);
    } else {
        uncheckSite(id);
    }
    return true;
}

// The category of a site row: the container of the category's rows names
// it; the id alone is ambiguous when a name holds "__".
function siteCategoryId(id) {
    var node = getElement("img" + id);
    for (node = node ? node.parentNode : null; node; node = node.parentNode) {
        if (node.getAttribute && node.getAttribute("data-cat") !== null) {
            return node.getAttribute("data-cat");
        }
    }
    var cut = id.indexOf("__");
    return cut < 0 ? id : id.substring(0, cut);
}

function changeSelectedCount(categoryId, delta) {
    var counter = getElement("span" + categoryId + "ItemsCountSel");
    if (!counter) {
        return;
    }
    var count = parseInt(counter.innerHTML.replace(/^\s+/, ""), 10);
    count = Math.max(0, (isNaN(count) ? 0 : count) + delta);
    counter.innerHTML = " " + count;
    changeObjectDisplay("span" + categoryId + "ItemsCountSelInfo", count > 0 ? "" : "none");
}

function setSiteChecked(id, checked) {
    var image = getElement("img" + id);
    if (!image || (image.src.indexOf("check.gif") >= 0) == checked) {
        return false;
    }
    g_checkdSitesCount = Math.max(0, g_checkdSitesCount + (checked ? 1 : -1));
    notifyCheckedChanged();
    changeSelectedCount(siteCategoryId(id), checked ? 1 : -1);
    image.src = BULLETS + (checked ? "check.gif" : "checkno.gif");
    changeObjectDisplay("tr" + id, checked ? "" : "none");
    var name = getStyleObject("span" + id);
    if (name) {
        name.color = checked ? "#800000" : "#000000";
    }
    return true;
}

function checkSite(id) {
    return setSiteChecked(id, true);
}

function uncheckSite(id) {
    return setSiteChecked(id, false);
}

// Calls action with the id of every site row of a category, the rows that
// the program adds to the page included.
function forEachCategorySite(categoryId, action) {
    var container = getElement("spanSites" + categoryId);
    if (!container) {
        return;
    }
    var images = container.getElementsByTagName("img");
    var ids = [];
    for (var i = 0; i < images.length; i++) {
        if (images[i].id && images[i].id.indexOf("img") == 0) {
            ids.push(images[i].id.substring(3));
        }
    }
    for (var j = 0; j < ids.length; j++) {
        action(ids[j]);
    }
}

function selectAllCategorySites(categoryId) {
    changeElementCursor(document.body, "wait");
    window.setTimeout(function () {
        forEachCategorySite(categoryId, checkSite);
        changeElementCursor(document.body, "");
    }, 100);
}

function unselectAllCategorySites(categoryId) {
    window.setTimeout(function () {
        forEachCategorySite(categoryId, uncheckSite);
    }, 500);
}
