// The page's side of the web platform (engine/platform/web): the few browser facilities that
// emscripten's html5 API does not reach. Linked with --js-library; each function is called from
// the C++ of the same name.

mergeInto(LibraryManager.library, {
  // ---- links open in a new tab that cannot reach back into the game's page; outside a page
  // (the node runner) there is nothing to open them in

  brimtol_open_url: function(url) {
    if (typeof window !== 'undefined') {
      window.open(UTF8ToString(url), '_blank', 'noopener');
    }
  },

  // ---- storage: localStorage, which may be missing, full or refused (private mode)

  // The stored text of `key`, or 0 when there is none or storage cannot be read; the caller
  // frees it.
  brimtol_storage_read: function(key) {
    try {
      var value = window.localStorage.getItem(UTF8ToString(key));
      return value === null ? 0 : allocateUTF8(value);
    } catch (e) {
      return 0;
    }
  },

  // 1 when storage can be reached at all.
  brimtol_storage_available: function() {
    try {
      return window.localStorage ? 1 : 0;
    } catch (e) {
      return 0;
    }
  },

  // 1 once the value is stored; 0 when storage is full or refused.
  brimtol_storage_write: function(key, value) {
    try {
      window.localStorage.setItem(UTF8ToString(key), UTF8ToString(value));
      return 1;
    } catch (e) {
      return 0;
    }
  },

  // ---- the phone's keyboard: a hidden text input that mirrors the selected text field

  $BrimtolText__deps: ['free'],
  $BrimtolText: {
    input: null,
    // What the game's field held, and its caret (in code points), as last told to the game.
    text: '',
    caret: 0,
    // Moves the game's caret to code point `to` with caret keys.
    moveCaret: function(to) {
      while (BrimtolText.caret < to) {
        _brimtol_web_key(5);
        BrimtolText.caret++;
      }
      while (BrimtolText.caret > to) {
        _brimtol_web_key(4);
        BrimtolText.caret--;
      }
    },
    // The input's caret in code points.
    inputCaret: function() {
      var input = BrimtolText.input;
      return Array.from(input.value.slice(0, input.selectionEnd || 0)).length;
    },
    // Passes the input's change on as caret moves, backspaces and the inserted text.
    onInput: function(event) {
      var before = Array.from(BrimtolText.text);
      var after = Array.from(BrimtolText.input.value);
      var start = 0;
      while (start < before.length && start < after.length && before[start] === after[start]) {
        start++;
      }
      var end = 0;
      while (end < before.length - start && end < after.length - start &&
             before[before.length - 1 - end] === after[after.length - 1 - end]) {
        end++;
      }
      var removed = before.length - start - end;
      var inserted = after.slice(start, after.length - end);
      BrimtolText.moveCaret(start + removed);
      for (var i = 0; i < removed; i++) {
        _brimtol_web_key(1);
      }
      BrimtolText.caret = start;
      if (inserted.length > 0) {
        var text = allocateUTF8(inserted.join(''));
        _brimtol_web_text(text, event.inputType === 'insertFromPaste' ? 1 : 0);
        _free(text);
        BrimtolText.caret += inserted.length;
      }
      BrimtolText.text = BrimtolText.input.value;
      BrimtolText.moveCaret(BrimtolText.inputCaret());
    },
    install: function() {
      if (BrimtolText.input) {
        return;
      }
      var input = document.createElement('input');
      input.type = 'text';
      input.id = 'brimtol-text';
      input.setAttribute('autocomplete', 'off');
      input.setAttribute('autocapitalize', 'off');
      input.setAttribute('autocorrect', 'off');
      input.setAttribute('spellcheck', 'false');
      input.setAttribute('enterkeyhint', 'done');
      input.setAttribute('aria-hidden', 'true');
      // Out of sight but focusable; 16px keeps phones from zooming in on focus.
      input.style.cssText = 'position:fixed;left:0;bottom:0;width:1px;height:1px;opacity:0;' +
                            'border:0;padding:0;font-size:16px;pointer-events:none;';
      input.addEventListener('input', BrimtolText.onInput);
      input.addEventListener('keydown', function(event) {
        if (event.key === 'Enter') {
          _brimtol_web_key(3);
          event.preventDefault();
        }
      });
      document.addEventListener('selectionchange', function() {
        if (document.activeElement === input) {
          BrimtolText.moveCaret(BrimtolText.inputCaret());
        }
      });
      document.body.appendChild(input);
      BrimtolText.input = input;
    },
  },

  // Focuses the hidden input holding `text` with the caret at code point `caret`; inside a
  // touch or click handler this opens the phone's keyboard.
  brimtol_text_focus__deps: ['$BrimtolText'],
  brimtol_text_focus: function(text, caret) {
    BrimtolText.install();
    var input = BrimtolText.input;
    BrimtolText.text = UTF8ToString(text);
    BrimtolText.caret = caret;
    input.value = BrimtolText.text;
    var offset = Array.from(BrimtolText.text).slice(0, caret).join('').length;
    if (document.activeElement !== input) {
      input.focus({preventScroll: true});
    }
    input.setSelectionRange(offset, offset);
  },

  brimtol_text_blur__deps: ['$BrimtolText'],
  brimtol_text_blur: function() {
    if (BrimtolText.input && document.activeElement === BrimtolText.input) {
      BrimtolText.input.blur();
    }
  },

  brimtol_text_focused__deps: ['$BrimtolText'],
  brimtol_text_focused: function() {
    return BrimtolText.input && document.activeElement === BrimtolText.input ? 1 : 0;
  },

  // ---- sound: the AudioContext behind emscripten's OpenAL

  $BrimtolAudio: {
    hidden: false,
    context: function() {
      return AL.currentCtx ? AL.currentCtx.audioCtx : null;
    },
  },

  // Browsers keep audio suspended until the page is touched; every gesture tries to resume it
  // until it runs (a touch start does not count as one, its end does).
  brimtol_audio_install__deps: ['$AL', '$BrimtolAudio'],
  brimtol_audio_install: function() {
    var resume = function() {
      var context = BrimtolAudio.context();
      if (context && context.state !== 'running' && !BrimtolAudio.hidden) {
        context.resume().catch(function() {});
      }
    };
    ['pointerup', 'touchend', 'click', 'keydown'].forEach(function(name) {
      window.addEventListener(name, resume, true);
    });
  },

  brimtol_audio_set_hidden__deps: ['$AL', '$BrimtolAudio'],
  brimtol_audio_set_hidden: function(hidden) {
    BrimtolAudio.hidden = !!hidden;
    var context = BrimtolAudio.context();
    if (!context) {
      return;
    }
    if (hidden) {
      context.suspend().catch(function() {});
    } else if (navigator.userActivation === undefined || navigator.userActivation.hasBeenActive) {
      context.resume().catch(function() {});
    }
  },

  // ---- the page's life: pagehide and pageshow, which visibilitychange misses on some browsers

  brimtol_page_lifecycle_install: function() {
    window.addEventListener('pagehide', function() {
      _brimtol_web_page_shown(0);
    });
    window.addEventListener('pageshow', function() {
      _brimtol_web_page_shown(document.visibilityState === 'visible' ? 1 : 0);
    });
  },

  // ---- the screen stays on while a level is played, where the browser has a wake lock

  $BrimtolWakeLock: {
    wanted: false,
    sentinel: null,
    request: function() {
      if (!BrimtolWakeLock.wanted || BrimtolWakeLock.sentinel || !navigator.wakeLock ||
          document.visibilityState !== 'visible') {
        return;
      }
      navigator.wakeLock.request('screen').then(function(sentinel) {
        BrimtolWakeLock.sentinel = sentinel;
        sentinel.addEventListener('release', function() {
          BrimtolWakeLock.sentinel = null;
        });
        if (!BrimtolWakeLock.wanted) {
          sentinel.release();
        }
      }).catch(function() {});
    },
  },

  brimtol_keep_screen_on__deps: ['$BrimtolWakeLock'],
  brimtol_keep_screen_on: function(on) {
    if (!BrimtolWakeLock.listening) {
      BrimtolWakeLock.listening = true;
      // The browser lets the lock go when the page is hidden; it is asked for again on return.
      document.addEventListener('visibilitychange', BrimtolWakeLock.request);
    }
    BrimtolWakeLock.wanted = !!on;
    if (on) {
      BrimtolWakeLock.request();
    } else if (BrimtolWakeLock.sentinel) {
      BrimtolWakeLock.sentinel.release();
    }
  },

  // ---- links passed on: the browser's share sheet where it has one, else the clipboard

  // 1 when the share sheet took the link (its answer comes later and is not waited for), 0 when
  // the browser has none for it.
  brimtol_share_sheet: function(url) {
    var link = UTF8ToString(url);
    if (typeof navigator === 'undefined' || !navigator.share ||
        (navigator.canShare && !navigator.canShare({url: link}))) {
      return 0;
    }
    navigator.share({url: link}).catch(function() {});
    return 1;
  },

  // The asynchronous clipboard where the page may use it; else, and when it refuses (a plain
  // http:// page), a selected hidden text area copied the older way.
  brimtol_clipboard_write: function(text) {
    var value = UTF8ToString(text);
    function copySelected() {
      var area = document.createElement('textarea');
      area.value = value;
      area.setAttribute('readonly', '');
      area.setAttribute('aria-hidden', 'true');
      area.style.cssText = 'position:fixed;left:0;top:0;width:1px;height:1px;opacity:0;';
      document.body.appendChild(area);
      area.select();
      try {
        document.execCommand('copy');
      } catch (e) {
      }
      document.body.removeChild(area);
    }
    if (navigator.clipboard && navigator.clipboard.writeText) {
      navigator.clipboard.writeText(value).catch(copySelected);
    } else {
      copySelected();
    }
  },
});
