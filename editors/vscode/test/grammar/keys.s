// SYNTAX TEST "source.zk" "key literals"
<F2>            Main()
// <- constant.other.key.zk punctuation.definition.key.begin.zk
// <~-- constant.other.key.zk support.constant.key.zk
// <~~~- constant.other.key.zk punctuation.definition.key.end.zk
<Ctrl K> <B>    BegLine()
// <~---- constant.other.key.zk keyword.other.modifier.zk
// <~~~~~~- constant.other.key.zk support.constant.key.zk
//       ^^^ constant.other.key.zk
//        ^ constant.other.key.zk support.constant.key.zk
//              ^^^^^^^ support.function.builtin.zk - constant.other.key.zk
<CtrlAltShift GreyEnter> <KeyPad5> Main()
// <~------------ constant.other.key.zk keyword.other.modifier.zk
//            ^^^^^^^^^ constant.other.key.zk support.constant.key.zk
//                        ^^^^^^^ constant.other.key.zk support.constant.key.zk
<Grey*>  <Shift>  Main()
// <~----- constant.other.key.zk support.constant.key.zk
//        ^^^^^ constant.other.key.zk support.constant.key.zk - keyword.other.modifier.zk
<spacebar> <Grey/> Main()
// <~-------- constant.other.key.zk support.constant.key.zk
//          ^^^^^ constant.other.key.zk support.constant.key.zk
<>>      Main()
// <- constant.other.key.zk punctuation.definition.key.begin.zk
// <~- constant.other.key.zk support.constant.key.zk
// <~~- constant.other.key.zk punctuation.definition.key.end.zk
<0x0261>  Main()
// <~------ constant.other.key.zk constant.numeric.zk
<Alt MyKey> Main()
//  ^^^^^^ constant.other.key.zk - support.constant.key.zk
<Ctrl HelpLine> "Ctrl: K block"
//    ^^^^^^^^ constant.other.key.zk support.constant.key.zk
//              ^^^^^^^^^^^^^^^ string.quoted.double.zk
proc Main()
  integer k
  k = <Ctrl A>
//    ^^^^^^^^ constant.other.key.zk
//     ^^^^ constant.other.key.zk keyword.other.modifier.zk
  if k == <Escape> or k <> <Alt X>
//     ^^ keyword.operator.zk
//        ^^^^^^^^ constant.other.key.zk
//                      ^^ keyword.operator.zk
//                         ^^^^^^^ constant.other.key.zk
  endif
  case k when <F1>, <Shift Tab> otherwise endcase
//       ^^^^ keyword.control.conditional.zk
//            ^^^^ constant.other.key.zk
//                  ^^^^^^^^^^^ constant.other.key.zk
  if k < 3 and k > 1
//     ^ keyword.operator.zk - constant.other.key.zk
//               ^ keyword.operator.zk - constant.other.key.zk
  endif
  Message(KeyName(<Ctrl Z>))
//                ^^^^^^^^ constant.other.key.zk
end
keydef ListKeys
  <Enter>   EndProcess()
//^^^^^^^ constant.other.key.zk
// ^^^^^ support.constant.key.zk
end
