#!/bin/sh
# /init of the system-test VM: prepares the board the way the scenario in
# /scenario/env asks, runs do_before_app once in /scenario/work, prints what
# became of it between markers on the console and powers off.
#
# Everything here runs inside the VM: the clock it sets and the clock the
# program sets are the VM's own.
export PATH=/bin
unset TZ
/bin/busybox --install -s /bin

mount -t devtmpfs dev /dev
exec 0</dev/console 1>/dev/console 2>&1
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t tracefs tracefs /sys/kernel/tracing
mount -t tmpfs run /run
# Kernel messages would land in the middle of the results.
echo 1 >/proc/sys/kernel/printk

M='@@dba@@'
say() { echo "$M $*"; }
die() {
    say "error $*"
    poweroff -f
}

# shellcheck disable=SC1091
. /scenario/env

# Drivers the kernel has as modules, in load order.
for m in $MODULES; do
    insmod "$m" || die "insmod $m"
done

# The GPIO lines named 4 and 5 by the program. The PL061's lines have a base
# the kernel chose, so export two of its own lines and put a tmpfs over
# /sys/class/gpio holding only the names gpio4 and gpio5, each a symlink to
# the real line's sysfs folder: the program reads and writes the real files.
if [ "$GPIO" = sysfs ]; then
    chip=
    for c in /sys/class/gpio/gpiochip*; do
        case "$(readlink -f "$c")" in
        *"$GPIO_CHIP"*) chip=$c ;;
        esac
    done
    [ -n "$chip" ] || die "no GPIO chip $GPIO_CHIP"
    base=$(cat "$chip/base")
    links=
    for spec in $GPIO_LINES; do
        # name:line:direction
        name=${spec%%:*}
        rest=${spec#*:}
        line=${rest%%:*}
        dir=${rest#*:}
        num=$((base + line))
        echo "$num" >/sys/class/gpio/export || die "export of gpio$num"
        real=$(readlink -f "/sys/class/gpio/gpio$num")
        echo "$dir" >"$real/direction" || die "direction of gpio$num"
        say "gpio_map $name $line $num $real"
        links="$links $name=$real"
    done
    mount -t tmpfs gpio /sys/class/gpio
    for l in $links; do
        ln -s "${l#*=}" "/sys/class/gpio/gpio${l%%=*}"
    done
fi

if [ "$RTC_NODE" = hidden ]; then
    mv /dev/rtc0 /run/rtc0 || die "cannot move /dev/rtc0"
    rtc_dev=/run/rtc0
else
    rtc_dev=/dev/rtc0
fi

# The kernel's own record of what the program did to the RTC: every open of
# the RTC character device, and every read and set of its time.
t=/sys/kernel/tracing
echo 'p:dba/rtc_open rtc_dev_open' >$t/kprobe_events || die "kprobe on rtc_dev_open"
echo 1 >$t/events/dba/rtc_open/enable
echo 1 >$t/events/rtc/rtc_read_time/enable
echo 1 >$t/events/rtc/rtc_set_time/enable
echo >$t/trace

date -s "@$CLOCK_BEFORE" >/dev/null || die "cannot set the clock"
say "clock_before $(date +%s)"

cd /scenario/work || die "no /scenario/work"
echo 1 >$t/tracing_on
if [ -n "$PROGRAM_TZ" ]; then
    TZ=$PROGRAM_TZ /usr/bin/do_before_app >/run/log 2>/run/stderr
else
    /usr/bin/do_before_app >/run/log 2>/run/stderr
fi
status=$?
echo 0 >$t/tracing_on
clock_after=$(date +%s)

say "begin"
say "status $status"
say "clock_after $clock_after"
say "hwclock $(hwclock -r -u -f $rtc_dev 2>&1)"
for spec in $GPIO_LINES; do
    name=${spec%%:*}
    [ -e "/sys/class/gpio/gpio$name/direction" ] &&
        say "gpio_dir $name $(cat "/sys/class/gpio/gpio$name/direction")"
done
grep -v '^#' $t/trace | while IFS= read -r line; do say "trace $line"; done
base64 -w 76 /run/log | while IFS= read -r line; do say "log $line"; done
base64 -w 76 /run/stderr | while IFS= read -r line; do say "stderr $line"; done
say "end"
poweroff -f
