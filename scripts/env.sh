# Sourced by the build scripts: compiler-cache settings shared by every clone,
# so a fresh clone at another path reuses what an earlier build compiled.
QV_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export CCACHE_BASEDIR="$QV_ROOT"
export CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-include_file_mtime,include_file_ctime,time_macros}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"
QV_JOBS="${QV_JOBS:-$(nproc)}"
