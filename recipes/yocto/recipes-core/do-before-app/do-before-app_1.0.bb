# SPDX-License-Identifier: MIT
SUMMARY = "Device profile and system clock before the main application"
DESCRIPTION = "do_before_app runs once at boot, before the device's main \
application: it loads the device profile /etc/dvr/dvr.xml and sets the \
system clock from the RTC, never earlier than a fixed minimum time."
require do-before-app.inc

DEPENDS = "tinyxml"

inherit cmake update-rc.d systemd

# The image's parts only: the desk tool is do-before-app-native's, and Debian
# packages are no business of an image build. The boot files where the
# classes look for them.
EXTRA_OECMAKE = "\
    -DDBA_BUILD_TOOLS=OFF \
    -DDBA_PACKAGING=OFF \
    -DDBA_INIT_SCRIPT_NAME=${INITSCRIPT_NAME} \
    -DDBA_SYSTEMD_UNITDIR=${systemd_system_unitdir} \
"

# In rcS, early: before anything that needs the time.
INITSCRIPT_NAME = "do_before_app"
INITSCRIPT_PARAMS = "start 05 S ."
SYSTEMD_SERVICE:${PN} = "do_before_app.service"
# The unit runs the script's copy in ${libexecdir}, which the default FILES
# package, so that an image without sysvinit, whose init.d the systemd class
# removes, still runs the program; the init script is a conffile only where
# it stays.
CONFFILES:${PN} = "${sysconfdir}/default/do_before_app \
    ${@bb.utils.contains('DISTRO_FEATURES', 'sysvinit', '${sysconfdir}/init.d/${INITSCRIPT_NAME}', '', d)}"

# The program loads the device's own base library libbase.so, which comes
# from the board's layer: name its package there, as in
# RDEPENDS:${PN} += "board-base"; until then the check that a package
# provides it is off.
INSANE_SKIP:${PN} += "file-rdeps"
