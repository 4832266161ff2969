#!/bin/sh
# SPDX-License-Identifier: MIT
# /init of the system-test VM: gives BusyBox init a console and hands over.
# What a device boots from here on is /etc/inittab: rcS runs the image's
# init scripts (ours among them), then the main application starts.
export PATH=/bin
# Its applets are not installed yet.
/bin/busybox mount -t devtmpfs dev /dev
exec 0</dev/console 1>/dev/console 2>&1
exec /bin/busybox init
