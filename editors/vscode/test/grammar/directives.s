// SYNTAX TEST "source.zk" "directives"
#include "util.inc"
// <-------- keyword.control.directive.include.zk
//       ^^^^^^^^^^ string.quoted.double.zk
#INCLUDE ["util.inc"]
// <-------- keyword.control.directive.include.zk
#define Limit 0x10
// <------- keyword.control.directive.zk
//            ^^^^ constant.numeric.hex.zk
#ifdef DEBUG
// <------ keyword.control.directive.zk
#if Level > 1 and defined(WIN32) // a comment
// <--- meta.preprocessor.conditional.zk keyword.control.directive.zk
//        ^ meta.preprocessor.conditional.zk keyword.operator.zk
//            ^^^ meta.preprocessor.conditional.zk keyword.operator.word.zk
//                ^^^^^^^ meta.preprocessor.conditional.zk keyword.control.directive.zk
//                        ^^^^^ meta.preprocessor.conditional.zk constant.language.zk
//                               ^^^^^^^^^^^^ comment.line.double-slash.zk - meta.preprocessor
#endif
// <------ keyword.control.directive.zk
#else
#ifexist "local.inc"
// <-------- keyword.control.directive.zk
#ifnexist "local.inc"
// <--------- keyword.control.directive.zk
#message "compiling"
// <-------- keyword.control.directive.zk
#warn "testing"
// <----- keyword.control.directive.zk
#error "stop"
// <------ keyword.control.directive.zk
#warning AssignedButNeverUsed 0
// <-------- keyword.control.directive.zk
//       ^^^^^^^^^^^^^^^^^^^^ support.constant.warning.zk
//                            ^ constant.numeric.decimal.zk
integer defined
//      ^^^^^^^ - keyword.control.directive.zk
