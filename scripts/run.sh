#!/usr/bin/env bash
# Builds the program (Release) and opens its window on the user's working folder.
# The first run copies the default working folder shipped in resources/workdir to
# ${XDG_DATA_HOME:-$HOME/.local/share}/studio-velmora; an existing folder is never
# overwritten, so the office's database and settings survive every later run.
set -euo pipefail
cd "$(dirname "$0")/.."
src=$(pwd)

bash scripts/setup.sh

jobs=$(nproc 2>/dev/null || echo 4)
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DZT_BUILD_TESTS=OFF >/dev/null
cmake --build build-release -j "$jobs" --target zt_interface
program="$src/build-release/zt_interface"

dest="${XDG_DATA_HOME:-$HOME/.local/share}/studio-velmora"
if [[ ! -e "$dest" ]]; then
  echo "run: first run, preparing the working folder $dest"
  mkdir -p "$(dirname "$dest")"
  staging=$(mktemp -d "$(dirname "$dest")/.studio-velmora.XXXXXX")
  cp -R resources/workdir/. "$staging/"
  # The database is built from its script rather than shipped as a binary file.
  /usr/bin/python3 - "$staging/pattern/StudioVelmora.sql" "$staging/pattern/StudioVelmora.db" <<'PY'
import sqlite3, sys
with open(sys.argv[1], encoding="utf-8") as f:
    script = f.read()
con = sqlite3.connect(sys.argv[2])
con.executescript(script)
con.commit()
con.close()
PY
  # The folder-alias file names the folders by absolute path. The program reads that
  # file as 7-bit text, so a path holding other characters would be mangled: then the
  # paths stay relative to the working folder, where the program always starts.
  root="$dest/"
  if LC_ALL=C grep -q '[^ -~]' <<<"$root"; then root=""; fi
  {
    printf '[DIR_COUNT=3]\r\n'
    printf '1;Cartella di lavoro;WORK\r\nPATH=%s\r\n' "${root:-./}"
    printf '2;Database e prototipi delle tabelle;PTRN\r\nPATH=%spattern/\r\n' "$root"
    printf '3;Impostazioni del programma;DAUX\r\nPATH=%sausiliari/\r\n' "$root"
  } >"$staging/folders.pat"
  mv -T "$staging" "$dest"
fi

cd "$dest"
exec "$program"
