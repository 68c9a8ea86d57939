#!/usr/bin/perl
# Reads strace output (-y, one process a file) and prints each successful call that wrote,
# created, removed, renamed or re-moded a file outside the folder given (devices, /proc and /sys
# aside), as "<call> <path>".
#
#   scripts/outside-writes.pl <folder> <trace file>...
use strict;
use warnings;

my $work = shift @ARGV;
$work =~ s{/+$}{};
while (my $line = <>) {
  next unless $line =~ /^(?:\d+\s+)?(\w+)\((.*)\)\s+=\s+(\d+)/;
  my ($call, $args) = ($1, $2);
  next if $call =~ /^open/ && $args !~ /O_WRONLY|O_RDWR|O_CREAT|O_TRUNC/;
  my @paths;
  if ($call =~ /at2?$/) {
    # A path relative to a folder's descriptor is taken from that folder (strace -y shows it).
    while ($args =~ /(?:AT_FDCWD|\d+)(?:<([^>]*)>)?, "((?:[^"\\]|\\.)*)"/g) {
      push @paths, substr($2, 0, 1) eq "/" ? $2 : ($1 // "?") . "/" . $2;
    }
  } else {
    while ($args =~ /"((?:[^"\\]|\\.)*)"/g) { push @paths, $1; }
  }
  for my $p (@paths) {
    next if $p eq $work || index($p, "$work/") == 0 || $p =~ m{^/(dev|proc|sys)/};
    print "$call $p\n";
  }
}
