# SPDX-License-Identifier: MIT
SUMMARY = "sc_dump, the checker of device profiles, for the build machine"
DESCRIPTION = "sc_dump loads a device profile (dvr.xml) exactly as \
do_before_app does on the device, and prints the record, the problems it \
finds and the board it identifies; with the profile's XML Schema. An image \
recipe that DEPENDS on do-before-app-native checks its own dvr.xml with it."
require do-before-app.inc

DEPENDS = "tinyxml-native"

inherit cmake native

EXTRA_OECMAKE = "\
    -DBUILD_TESTING=OFF \
    -DDBA_PACKAGING=OFF \
"

# sc_dump and its schema only, and only their install component.
OECMAKE_TARGET_COMPILE = "sc_dump sc_dump_xsd"
do_install() {
    DESTDIR='${D}' cmake --install '${B}' --component desk-tool
}
