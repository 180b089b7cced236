#!/usr/bin/env bash
# Builds Kelvra and starts it. Installs what is missing first.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --parallel
# Without a display the toolkit would abort with a long message; say it in one line instead.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "Kelvra needs a graphical display, and there is none here (DISPLAY is not set)." >&2
  exit 1
fi
exec ./build/app/kelvra "$@"
