# shellcheck shell=bash
# What a running process has cost, for the stages that judge a program's processor use.

# cpu_ticks PID: the process's user and system time so far, in clock ticks (getconf CLK_TCK
# a second).
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
