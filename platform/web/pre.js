// The page's side of the engine, run before the module starts: the URL query as the game's
// options, the data folder in the browser's IndexedDB (read before main, written back after
// every write), the console lines, audio started by the first touch, and failures in words.
/* global Module, FS, IDBFS, ENV, addRunDependency, removeRunDependency */

var spinshot = (Module.spinshot = Module.spinshot || {});

// --- The URL query as options: ?scene=Fight2AI&autoplay&seed=3 -> --scene Fight2AI --autoplay --seed 3
// Online: ?host, ?join=CODE, ?search, ?server=HOST:PORT (a room service's WebSocket port).
spinshot.allowedOptions = {
  scene: 'value', seed: 'value', 'max-seconds': 'value', level: 'value', lives: 'value',
  autoplay: 'flag', novice: 'flag', 'exit-after-match': 'flag', headless: 'flag', verbose: 'flag',
  host: 'flag', join: 'value', search: 'flag', server: 'value', rematch: 'value',
};
spinshot.argumentsFromQuery = function (query) {
  var args = [];
  var bad = [];
  new URLSearchParams(query).forEach(function (value, key) {
    var kind = spinshot.allowedOptions[key];
    if (!kind) {
      bad.push(key);
    } else if (kind === 'flag') {
      if (value !== '' && value !== '1' && value !== 'true') bad.push(key + '=' + value);
      else args.push('--' + key);
    } else {
      args.push('--' + key, value);
    }
  });
  return { args: args, bad: bad };
};
var parsedQuery = spinshot.argumentsFromQuery(location.search);
Module.arguments = parsedQuery.args;
spinshot.headless = parsedQuery.args.indexOf('--headless') >= 0;
if (parsedQuery.bad.length) {
  spinshot.showMessage(
    'The page does not know the option' + (parsedQuery.bad.length > 1 ? 's ' : ' ') +
      parsedQuery.bad.join(', ') + '. It knows: ' + Object.keys(spinshot.allowedOptions).join(', ') + '.');
  Module.noInitialRun = true;
}

// --- Console: the game's standard output (match-result lines among them) and its messages.
Module.print = function (line) {
  if (/^match-result /.test(line)) spinshot.resultMs = performance.now();
  console.log(line);
};
Module.printErr = function (line) {
  if (/^spinshot: error: /.test(line)) {
    spinshot.lastError = line.replace(/^spinshot: error: /, '');
    console.error(line);
  } else {
    console.warn(line);
  }
};

// --- Storage: the data folder /data/spinshot lives in IndexedDB.
spinshot.dataRoot = '/data';
spinshot.syncing = false;
spinshot.syncAgain = false;
spinshot.storageOk = true;
spinshot.syncWaiters = [];
// Writes the folder back; one sync at a time, and a write during one asks for another.
spinshot.syncData = function () {
  if (!spinshot.storageOk) return;
  if (spinshot.syncing) {
    spinshot.syncAgain = true;
    return;
  }
  spinshot.syncing = true;
  FS.syncfs(false, function (err) {
    spinshot.syncing = false;
    if (err) {
      spinshot.showMessage(
        'The browser refused to store your progress (' + (err.message || err) + '): what was ' +
          'stored before is kept, and the game tries again at the next save.', 'warning');
    } else {
      spinshot.hideMessage('warning');
    }
    if (spinshot.syncAgain) {
      spinshot.syncAgain = false;
      spinshot.syncData();
      return;
    }
    var waiters = spinshot.syncWaiters;
    spinshot.syncWaiters = [];
    waiters.forEach(function (w) { w(!err); });
  });
};
// Resolves once every write so far is in IndexedDB (tests wait on it before a reload).
spinshot.flushed = function () {
  return new Promise(function (resolve) {
    if (!spinshot.syncing && !spinshot.syncAgain && !spinshot.dirty) return resolve(true);
    spinshot.syncWaiters.push(resolve);
  });
};
spinshot.dirty = false;
function watchWrites() {
  var under = function (path) { return path && path.indexOf(spinshot.dataRoot + '/') === 0; };
  var changed = function (path) {
    if (!under(path) || !spinshot.storageOk) return;
    if (spinshot.dirty) return;
    spinshot.dirty = true;
    // After the frame that wrote it: a file written to a temporary and renamed is whole then.
    setTimeout(function () {
      spinshot.dirty = false;
      spinshot.syncData();
    }, 0);
  };
  // Every write, rename and removal in the data folder goes through these.
  var wrap = function (name, pathOf) {
    var inner = FS[name];
    FS[name] = function () {
      var result = inner.apply(this, arguments);
      changed(pathOf.apply(null, arguments));
      return result;
    };
  };
  wrap('write', function (stream) { return stream && stream.path; });
  wrap('rename', function (from, to) { return to; });
  wrap('unlink', function (p) { return p; });
  wrap('rmdir', function (p) { return p; });
}
// --- The room service: a page that spinshot-server served (its files carry the service's mark)
// has that server as its online region, on the same address (its WebSocket port).
spinshot.roomService = '';
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  if (typeof fetch !== 'function' || !/^https?:$/.test(location.protocol)) return;
  addRunDependency('spinshot-rooms');
  fetch(location.href, { method: 'HEAD', cache: 'no-store' })
    .then(function (r) {
      if (r.headers.get('X-Spinshot-Rooms') !== 'websocket') return;
      spinshot.roomService = location.hostname + ':' + (location.port || (location.protocol === 'https:' ? '443' : '80'));
    })
    .catch(function () {})
    .then(function () {
      removeRunDependency('spinshot-rooms');
    });
});
Module.preRun.push(function () {
  FS.mkdir(spinshot.dataRoot);
  ENV.XDG_DATA_HOME = spinshot.dataRoot;
  try {
    FS.mount(IDBFS, {}, spinshot.dataRoot);
  } catch (e) {
    spinshot.storageOk = false;
  }
  if (!spinshot.storageOk || typeof indexedDB === 'undefined') {
    spinshot.storageOk = false;
    spinshot.showMessage('This browser keeps no data for the page: progress lasts until it is closed.', 'warning');
    return;
  }
  addRunDependency('spinshot-data');
  FS.syncfs(true, function (err) {
    if (err) {
      // Nothing of the store was read, so nothing may be written over it either.
      spinshot.storageOk = false;
      spinshot.showMessage(
        'The browser refused its storage (' + (err.message || err) + '): this visit keeps ' +
          'progress only until the page is closed.', 'warning');
    }
    watchWrites();
    removeRunDependency('spinshot-data');
  });
});

// --- Audio: browsers start sound only from a touch, a click or a key.
function startAudio() {
  var sdl = Module.SDL2;
  if (sdl && sdl.audioContext && sdl.audioContext.state === 'suspended') sdl.audioContext.resume();
}
['pointerdown', 'touchstart', 'keydown'].forEach(function (type) {
  document.addEventListener(type, startAudio, { capture: true, passive: true });
});

// --- Frames: the first one lifts the loading screen; each one's length is kept for the
// page's benchmarks (spinshot.frameTimes, milliseconds of script per animation frame).
spinshot.frameTimes = [];
spinshot.firstFrame = function () {
  spinshot.firstFrameMs = performance.now();
  spinshot.loaded();
};
Module.preMainLoop = function () {
  spinshot.frameStart = performance.now();
};
Module.postMainLoop = function () {
  if (spinshot.frameTimes.length < 100000) spinshot.frameTimes.push(performance.now() - spinshot.frameStart);
};

// --- Files for the player: a download, and a file picked in the browser's chooser (read
// whole; the game takes it on its next frame, platform/web/HostFiles.cpp).
spinshot.maxPickedBytes = 1 << 20;
spinshot.offerFile = function (name, bytes) {
  var url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
  var a = document.createElement('a');
  a.href = url;
  a.download = name;
  document.body.appendChild(a);
  a.click();
  a.remove();
  setTimeout(function () { URL.revokeObjectURL(url); }, 60000);
};
spinshot.pickFile = function (accept) {
  var input = document.createElement('input');
  input.type = 'file';
  input.accept = accept;
  input.addEventListener('change', function () {
    var f = input.files && input.files[0];
    if (!f) return;
    if (f.size > spinshot.maxPickedBytes) {
      spinshot.picked = { name: f.name, error: f.name + ' is larger than a save can be (1 MB)' };
      return;
    }
    f.arrayBuffer().then(
      function (buf) { spinshot.picked = { name: f.name, data: new Uint8Array(buf) }; },
      function (e) { spinshot.picked = { name: f.name, error: String(e && e.message || e) }; });
  });
  input.click();
};

// --- The end of the run and failures.
Module.onGameExit = function (code) {
  spinshot.exitCode = code;
  spinshot.exitMs = performance.now();
  if (code !== 0) {
    spinshot.showMessage('The game stopped' + (spinshot.lastError ? ': ' + spinshot.lastError : ' (code ' + code + ').'));
  } else {
    spinshot.showMessage('The game has ended. Reload the page to play again.', 'info');
  }
};
Module.onAbort = function (what) {
  spinshot.showMessage('The game stopped on an internal fault: ' + what + '. Your stored progress is kept; reload to play again.');
};
