# Compiler cache settings shared by every build command. Sourced, not run.
# One cache for every clone of the project on this machine: CI builds in a fresh clone, and
# CCACHE_BASEDIR makes paths inside the clone relative so its objects hit the same cache.
root=${root:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/vorlund-ccache}
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-8G}
export CCACHE_NOHASHDIR=1
# Objects compiled with precompiled headers (the test programs of a unity build) are cached too:
# ccache hashes the precompiled header itself, and no source uses __DATE__ or __TIME__.
export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros}
