# SPDX-License-Identifier: MIT
################################################################################
#
# do-before-app
#
################################################################################

DO_BEFORE_APP_VERSION = 1.0
# The checkout this external tree lives in, copied into the build folder
# (Buildroot leaves out the version control's folders; the checkout's own
# build folders are left out too). A release is built from its archive or tag
# with DO_BEFORE_APP_SITE and _SITE_METHOD instead.
DO_BEFORE_APP_SITE = $(BR2_EXTERNAL_DO_BEFORE_APP_PATH)/../..
DO_BEFORE_APP_SITE_METHOD = local
DO_BEFORE_APP_OVERRIDE_SRCDIR_RSYNC_EXCLUSIONS = --exclude=/build --exclude=/out --exclude=/staging
DO_BEFORE_APP_LICENSE = MIT
DO_BEFORE_APP_LICENSE_FILES = LICENSE
DO_BEFORE_APP_DEPENDENCIES = host-pkgconf tinyxml

# The image's parts only: the desk tool is the host package's, and Debian
# packages are no business of an image build.
DO_BEFORE_APP_CONF_OPTS = \
	-DDBA_BUILD_TOOLS=OFF \
	-DDBA_PACKAGING=OFF

ifeq ($(BR2_INIT_SYSTEMD),y)
# systemd runs the unit; its SysV generator leaves alone a script named like
# the unit.
DO_BEFORE_APP_CONF_OPTS += -DDBA_INIT_SCRIPT_NAME=do_before_app
else
# BusyBox init's rcS, and Buildroot's SysV inittab, run /etc/init.d/S??* in
# the order of their names: early, before anything that needs the time.
DO_BEFORE_APP_CONF_OPTS += -DDBA_INIT_SCRIPT_NAME=S05do_before_app
endif

# sc_dump and its schema for the build machine: those two targets only, and
# only their install component.
HOST_DO_BEFORE_APP_DEPENDENCIES = host-pkgconf host-tinyxml
HOST_DO_BEFORE_APP_CONF_OPTS = -DDBA_PACKAGING=OFF
HOST_DO_BEFORE_APP_MAKE_OPTS = sc_dump sc_dump_xsd
define HOST_DO_BEFORE_APP_INSTALL_CMDS
	$(HOST_MAKE_ENV) $(BR2_CMAKE) --install $(HOST_DO_BEFORE_APP_BUILDDIR) --component desk-tool
endef

$(eval $(cmake-package))
$(eval $(host-cmake-package))
