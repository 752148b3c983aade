#!/usr/bin/env bash
# Builds the libraries the browser build links (zlib, libpng, FreeType, SDL2, SDL2_ttf, Box2D)
# for WebAssembly from Debian's own source packages, with Debian's emscripten, into a cache outside
# the tree: $SPINSHOT_WEB_CACHE (default ~/.cache/spinshot-web), one prefix per package, keyed by
# the package's version, the recipe and the keys of what it is built on, so only a machine's first
# run (or a new package version) pays for a build. Prints the prefixes, ';'-separated, on stdout
# for CMAKE_PREFIX_PATH. Needs a deb-src entry for the installed suite (scripts/setup.sh --web).
set -euo pipefail
cache=${SPINSHOT_WEB_CACHE:-$HOME/.cache/spinshot-web}
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 4 ] && jobs=4
recipe=1 # raise when a recipe below changes, so every prefix is rebuilt
em_version=$(emcc -dumpversion)
flags="-O2"
mkdir -p "$cache/src" "$cache/logs"

declare -A key prefix

srcver() { apt-cache showsrc "$1" | awk '/^Version:/ {print $2; exit}'; }

# fetch PKG VERSION: the unpacked, patched Debian source of PKG at VERSION; echoes its folder.
fetch() {
  local pkg=$1 ver=$2 dir="$cache/src/$1_${2//:/_}"
  if [ ! -f "$dir/.unpacked" ]; then
    rm -rf "$dir" && mkdir -p "$dir"
    (cd "$dir" && apt-get source -qq "$pkg=$ver" >"$cache/logs/$pkg-fetch.log" 2>&1) || {
      echo "web-deps: apt-get source $pkg=$ver failed (is there a deb-src entry? see $cache/logs/$pkg-fetch.log)" >&2
      return 1
    }
    touch "$dir/.unpacked"
  fi
  find "$dir" -mindepth 1 -maxdepth 1 -type d | head -n1
}

# build NAME SRCPKG DEPS... -- CMAKE_ARGS...: configures, builds and installs one package.
build() {
  local name=$1 pkg=$2
  shift 2
  local deps=()
  while [ "$1" != "--" ]; do deps+=("$1"); shift; done
  shift
  local ver depkeys="" paths=""
  ver=$(srcver "$pkg")
  [ -n "$ver" ] || { echo "web-deps: no source package $pkg (add a deb-src entry: scripts/setup.sh --web)" >&2; return 1; }
  for d in "${deps[@]}"; do
    depkeys+="${key[$d]} "
    paths+="${prefix[$d]};"
  done
  local hash
  hash=$(printf '%s %s %s %s %s' "$recipe" "$em_version" "$flags" "$depkeys" "$*" | sha1sum | cut -c1-10)
  key[$name]="${name}_${ver//:/_}_$hash"
  prefix[$name]="$cache/${key[$name]}"
  local out=${prefix[$name]}
  if [ -f "$out/.built" ]; then
    return 0
  fi
  local src
  src=$(fetch "$pkg" "$ver")
  echo "web-deps: building $name $ver" >&2
  local bdir="$cache/build/$name"
  rm -rf "$bdir" "$out"
  local t0=$SECONDS
  if [ "$name" = zlib ]; then
    # Its CMake always builds a shared library too, from files Debian's source leaves out: the
    # static library is just its C files.
    if ! (mkdir -p "$bdir" "$out/lib" "$out/include" && cd "$src" &&
      for f in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate \
        inftrees trees uncompr zutil; do emcc $flags -DHAVE_UNISTD_H -DHAVE_STDARG_H -c "$f.c" -o "$bdir/$f.o" || exit 1; done &&
      emar rcs "$out/lib/libz.a" "$bdir"/*.o && cp zlib.h "$out/include/" &&
      sed "s/#ifdef HAVE_UNISTD_H .*/#if 1/" zconf.h >"$out/include/zconf.h") >"$cache/logs/$name.log" 2>&1; then
      echo "web-deps: building zlib failed ($cache/logs/$name.log)" >&2
      return 1
    fi
  elif ! {
    emcmake cmake -S "$src" -B "$bdir" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$out" \
      -DCMAKE_C_FLAGS_RELEASE="$flags" -DCMAKE_CXX_FLAGS_RELEASE="$flags" \
      -DCMAKE_PREFIX_PATH="$paths" -DCMAKE_FIND_ROOT_PATH="$paths" -DBUILD_SHARED_LIBS=OFF "$@" &&
      cmake --build "$bdir" -j"$jobs" && cmake --install "$bdir"
  } >"$cache/logs/$name.log" 2>&1; then
    echo "web-deps: building $name failed; the log's end ($cache/logs/$name.log):" >&2
    tail -n 30 "$cache/logs/$name.log" >&2
    return 1
  fi
  rm -rf "$bdir"
  touch "$out/.built"
  # Older builds of this package are of no more use.
  for old in "$cache/${name}"_[0-9]*; do
    [ "$old" = "$out" ] || rm -rf "$old"
  done
  echo "web-deps: $name built in $((SECONDS - t0)) s" >&2
}

build zlib zlib -- -DZLIB_BUILD_EXAMPLES=OFF
build png libpng1.6 zlib -- -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
  -DPNG_HARDWARE_OPTIMIZATIONS=OFF -DSKIP_INSTALL_PROGRAMS=ON -DSKIP_INSTALL_FILES=ON
build freetype freetype zlib -- -DFT_REQUIRE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
  -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
build sdl2 libsdl2 -- -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_THREADS=OFF -DSDL_PTHREADS=OFF
build sdl2_ttf libsdl2-ttf freetype sdl2 -- -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF -DSDL2TTF_SAMPLES=OFF
build box2d box2d -- -DBOX2D_BUILD_UNIT_TESTS=OFF -DBOX2D_BUILD_TESTBED=OFF -DBOX2D_BUILD_DOCS=OFF

out=""
for n in zlib png freetype sdl2 sdl2_ttf box2d; do out+="${prefix[$n]};"; done
echo "${out%;}"
