#include "platform/browser/PageScript.h"

namespace kestrix::browser {

namespace {

// Everything the helper needs is taken when it starts, before any script of
// the page runs, so a page cannot swap the functions it relies on.
constexpr const char* kHelper = R"JS((function () {
  'use strict';
  if (window.__kestrix) { return; }
  var handler = null;
  try { handler = window.webkit.messageHandlers.kestrix; } catch (e) {}
  var encode = encodeURIComponent;
  var FormDataCtor = window.FormData;
  var ParamsCtor = window.URLSearchParams;
  var formSubmit = HTMLFormElement.prototype.submit;
  var formRequestSubmit = HTMLFormElement.prototype.requestSubmit;
  var postMessage = handler ? handler.postMessage.bind(handler) : null;

  function send(fields) {
    if (!postMessage) { return; }
    var parts = [];
    for (var name in fields) {
      var value = fields[name];
      parts.push(encode(name) + '=' + encode(value === undefined || value === null ? '' : String(value)));
    }
    try { postMessage(parts.join('&')); } catch (e) {}
  }

  var cache = null;
  function byId(id) {
    id = String(id);
    var element = document.getElementById(id);
    if (element) { return element; }
    var key = id.toLowerCase();
    if (cache) {
      var hit = cache[key];
      if (hit && hit.isConnected && String(hit.id).toLowerCase() === key) { return hit; }
    }
    cache = Object.create(null);
    var all = document.querySelectorAll('[id]');
    for (var i = 0; i < all.length; i++) {
      var folded = String(all[i].id).toLowerCase();
      if (!(folded in cache)) { cache[folded] = all[i]; }
    }
    return cache[key] || null;
  }

  function frameName() { try { return window.name || ''; } catch (e) { return ''; } }
  var topFrame = (function () { try { return window === window.top; } catch (e) { return false; } })();

  function capture(form, submitter) {
    try {
      var attr = function (element, name) { return element && element.getAttribute(name); };
      var method = (attr(submitter, 'formmethod') || attr(form, 'method') || 'get').toLowerCase();
      method = method === 'post' ? 'POST' : 'GET';
      var action = (submitter && submitter.hasAttribute && submitter.hasAttribute('formaction'))
          ? submitter.formAction : form.action;
      var enctype = attr(submitter, 'formenctype') || form.enctype || 'application/x-www-form-urlencoded';
      var target = attr(submitter, 'formtarget') || form.target || '';
      var data;
      try { data = new FormDataCtor(form, submitter || undefined); } catch (e) { data = new FormDataCtor(form); }
      var params = new ParamsCtor();
      data.forEach(function (value, name) {
        params.append(name, typeof value === 'string' ? value : (value && value.name) || '');
      });
      var body = params.toString();
      var url = String(action);
      if (method === 'GET') {
        var hash = url.indexOf('#');
        var fragment = hash >= 0 ? url.substring(hash) : '';
        if (hash >= 0) { url = url.substring(0, hash); }
        var query = url.indexOf('?');
        if (query >= 0) { url = url.substring(0, query); }
        url = url + '?' + body + fragment;
        body = '';
      }
      send({ kind: 'submit', method: method, url: url, body: body, enctype: enctype,
             target: target, frame: frameName(), top: topFrame ? '1' : '0' });
    } catch (e) {}
  }

  // The capturing listener runs before the page's own; a submission that a
  // page handler then cancels is simply never claimed by a navigation.
  window.addEventListener('submit', function (event) {
    capture(event.target, event.submitter || null);
  }, true);
  HTMLFormElement.prototype.submit = function () {
    capture(this, null);
    return formSubmit.apply(this, arguments);
  };
  if (formRequestSubmit) {
    // requestSubmit fires a submit event, which the listener above captures.
    HTMLFormElement.prototype.requestSubmit = function () {
      return formRequestSubmit.apply(this, arguments);
    };
  }

  // The engine's own new-window path is not used: the program decides where
  // a new window's address goes.
  window.open = function (url, name) {
    var absolute = '';
    try { absolute = new URL(url === undefined ? '' : String(url), document.baseURI).href; } catch (e) {}
    send({ kind: 'open', url: absolute, target: name === undefined ? '' : String(name) });
    return null;
  };

  document.addEventListener('mouseover', function (event) {
    var node = event.target;
    while (node && !(node.tagName === 'A' && node.href)) { node = node.parentElement; }
    if (node) { send({ kind: 'status', text: node.href }); }
  }, true);
  document.addEventListener('mouseout', function (event) {
    var node = event.target;
    while (node && !(node.tagName === 'A' && node.href)) { node = node.parentElement; }
    if (node) { send({ kind: 'status', text: '' }); }
  }, true);

  Object.defineProperty(window, '__kestrix', {
    value: Object.freeze({ byId: byId }), writable: false, configurable: false
  });
})();)JS";

constexpr const char* kFinder =
    "function(id){var k=window.__kestrix;return k?k.byId(id):document.getElementById(id);}";

} // namespace

const char* PageHelperScript() {
    return kHelper;
}

const char* ElementFinderPrefix() {
    return kFinder;
}

} // namespace kestrix::browser
