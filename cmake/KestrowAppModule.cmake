# One part of App — the core, the shell or a feature — as a static library that is also the QML module
# Kestrow.<Name>, its QML files beside the C++ view models they bind to.
#   kestrow_app_module(<target> URI <uri> SOURCES ... [QML_FILES ...] [RESOURCES ...] [LIBRARIES ...]
#                      [DEPENDENCIES <qml modules>...])
# LIBRARIES are the parts and libraries it builds on (public: a part's headers name theirs). Every part
# includes App's headers from App's folder ("core/…", "features/<feature>/…"); which part may use which is
# settled by what it links.
function(kestrow_app_module target)
    cmake_parse_arguments(MODULE "" "URI" "SOURCES;QML_FILES;RESOURCES;LIBRARIES;DEPENDENCIES" ${ARGN})
    add_library(${target} STATIC ${MODULE_SOURCES})
    target_include_directories(${target} PUBLIC ${KESTROW_APP_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${MODULE_LIBRARIES})

    string(REPLACE "." "/" module_path "${MODULE_URI}")
    set(qml_arguments)
    if(MODULE_QML_FILES)
        list(APPEND qml_arguments QML_FILES ${MODULE_QML_FILES})
    endif()
    if(MODULE_RESOURCES)
        list(APPEND qml_arguments RESOURCES ${MODULE_RESOURCES})
    endif()
    qt_add_qml_module(${target}
        URI ${MODULE_URI}
        VERSION 1.0
        RESOURCE_PREFIX /qt/qml
        # One folder for every module, so that qmllint and qmlcachegen find the modules a file imports.
        OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/qml/${module_path}
        DEPENDENCIES QtQuick ${MODULE_DEPENDENCIES}
        ${qml_arguments})

    # Qt 6.4 writes the type registration with each QML type's header by its bare file name and only
    # adds the module's own folder to the search path (QTBUG-93443): give that one generated file the
    # folders of the module's headers, so nothing else can include by bare name.
    set(header_dirs)
    foreach(source IN LISTS MODULE_SOURCES)
        if(source MATCHES "\\.h$" AND NOT IS_ABSOLUTE "${source}")
            get_filename_component(dir "${CMAKE_CURRENT_SOURCE_DIR}/${source}" DIRECTORY)
            list(APPEND header_dirs "${dir}")
        endif()
    endforeach()
    list(REMOVE_DUPLICATES header_dirs)
    string(TOLOWER "${target}_qmltyperegistrations.cpp" registrations)
    set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${registrations}
        PROPERTIES INCLUDE_DIRECTORIES "${header_dirs}")
endfunction()
