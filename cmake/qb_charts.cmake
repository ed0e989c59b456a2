# Qt Charts, for the chart view of platform/.  Its CMake package asks for
# Qt's OpenGL development package, which some distributions ship apart from
# the charts package (Debian's qt6-charts-dev does not pull it in), although
# the charts headers and library need none of it at build time.  Without it
# the library and headers are taken as they are.
find_package(Qt6Charts QUIET CONFIG)
if(NOT TARGET Qt6::Charts)
    find_library(QB_QT_CHARTS_LIBRARY Qt6Charts REQUIRED)
    get_target_property(qb_qt_core_includes Qt6::Core INTERFACE_INCLUDE_DIRECTORIES)
    find_path(QB_QT_CHARTS_INCLUDE QtCharts/QChart HINTS ${qb_qt_core_includes}
              PATH_SUFFIXES .. REQUIRED)
    add_library(Qt6::Charts SHARED IMPORTED)
    set_target_properties(Qt6::Charts PROPERTIES
        IMPORTED_LOCATION ${QB_QT_CHARTS_LIBRARY}
        INTERFACE_INCLUDE_DIRECTORIES "${QB_QT_CHARTS_INCLUDE};${QB_QT_CHARTS_INCLUDE}/QtCharts"
        INTERFACE_LINK_LIBRARIES Qt6::Widgets)
endif()
