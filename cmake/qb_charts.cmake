# Qt Charts, for the chart view of platform/.  Its CMake package asks for
# Qt's OpenGL development package, which Debian ships apart from the charts
# package; scripts/install-deps installs both, so every configure takes the
# package's own target and every clone compiles with the same include flags
# (a second road through the bare library gave other flags, and so missed
# the compiler cache of every object).
find_package(Qt6Charts REQUIRED CONFIG)
