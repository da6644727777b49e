// Element access and cursors for the pages that the program shows.
// Every lookup answers false for an element the page does not hold, so a
// caller on a page without it does nothing.

function getElement(id) {
    var element = null;
    if (document.getElementById) {
        element = document.getElementById(id);
    }
    if (!element && document.all) {
        element = document.all[id];
    }
    return element ? element : false;
}

function getStyleObject(id) {
    var element = getElement(id);
    return element && element.style ? element.style : false;
}

function changeObjectDisplay(id, value) {
    var style = getStyleObject(id);
    if (!style) {
        return false;
    }
    style.display = value;
    return true;
}

function changeElementCursor(element, cursor) {
    if (element && element.style) {
        element.style.cursor = cursor;
    }
}

function changeElementIDCursor(id, cursor) {
    changeElementCursor(getElement(id), cursor);
}

function changeCursor(tag, cursor) {
    var elements = document.getElementsByTagName(tag);
    for (var i = 0; i < elements.length; i++) {
        changeElementCursor(elements[i], cursor);
    }
}
