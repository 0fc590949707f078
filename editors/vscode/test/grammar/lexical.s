// SYNTAX TEST "source.zk" "comments, descriptions, strings, numbers, constants"
$ Tools for tables
// <- punctuation.definition.description.zk
//^^^^^^^^^^^^^^^ string.unquoted.description.zk
// a comment TODO mend
// <~~- comment.line.double-slash.zk
//           ^^^^ comment.line.double-slash.zk keyword.other.todo.zk
/* a block comment
   integer not_a_declaration */ integer x
// ^^^^^^^ comment.block.zk
//                           ^^ comment.block.zk punctuation.definition.comment.end.zk
//                              ^^^^^^^ storage.type.zk - comment
string a[] = "it's", b[] = 'say "hi"', c[] = "no end
//           ^ string.quoted.double.zk punctuation.definition.string.begin.zk
//            ^^^^ string.quoted.double.zk
//                ^ string.quoted.double.zk punctuation.definition.string.end.zk
//                         ^^^^^^^^^^ string.quoted.single.zk
//                                           ^^^^^^^ string.quoted.double.zk
integer d = 255, e = 0xFF, f = 0FFh, g = 101b, h = 12abc, i = 0b101
//          ^^^ constant.numeric.decimal.zk
//                   ^^^^ constant.numeric.hex.zk
//                             ^^^^ constant.numeric.hex.zk
//                                       ^^^^ constant.numeric.binary.zk
//                                                 ^^^^^ invalid.illegal.number.zk
//                                                                ^^^^^ invalid.illegal.number.zk
constant j = _INSERT_, k = _Non_Inclusive_, l = _quiet_, m = _NO_SUCH_
//           ^^^^^^^^ support.constant.zk
//                         ^^^^^^^^^^^^^^^ support.constant.zk
//                                              ^^^^^^^ support.constant.zk
//                                                           ^^^^^^^^^^ invalid.illegal.constant.zk
constant n = MaxInt, o = True, p = _private, q = count_
//           ^^^^^^ constant.language.zk
//                       ^^^^ constant.language.zk
//                                 ^^^^^^^^ - support.constant.zk invalid.illegal.constant.zk
//                                                 ^^^^^^ - support.constant.zk invalid.illegal.constant.zk
