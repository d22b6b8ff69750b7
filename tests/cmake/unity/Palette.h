/*
 * The tint macro doubles its argument and rewrites each later tint( in the same unit.
 */
#pragma once

#define tint(x) ((x) * 2)
