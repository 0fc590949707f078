// SYNTAX TEST "source.zk" "reserved words, built-in commands, operators, declarations"
forward integer proc Half(integer n)
// <------- keyword.other.declaration.zk
//      ^^^^^^^ storage.type.zk
//              ^^^^ keyword.other.declaration.zk
//                   ^^^^ entity.name.function.zk
public proc Main()
// <------ keyword.other.declaration.zk
//          ^^^^ entity.name.function.zk
  integer i
  register r
//^^^^^^^^ storage.type.zk
  if i == 3 and not (i <> 4) or i in 1..5
//^^ keyword.control.conditional.zk
//     ^^ keyword.operator.zk
//          ^^^ keyword.operator.word.zk
//              ^^^ keyword.operator.word.zk
//                     ^^ keyword.operator.zk
//                           ^^ keyword.operator.word.zk
//                                ^^ keyword.operator.word.zk
//                                    ^^ keyword.operator.range.zk
    Message(abs(i) shl 2; Str(i); iif(i, "y", "n"); LENGTH("abc"))
//  ^^^^^^^ support.function.builtin.zk
//          ^^^ support.function.operator.zk
//                 ^^^ keyword.operator.word.zk
//                        ^^^ support.function.operator.zk
//                                ^^^ support.function.operator.zk
//                                                  ^^^^^^ support.function.operator.zk
  elseif i mod 2 >= 1
//^^^^^^ keyword.control.conditional.zk
//         ^^^ keyword.operator.word.zk
//               ^^ keyword.operator.zk
    BegLine() begline() Left(3)
//  ^^^^^^^ support.function.builtin.zk
//            ^^^^^^^ support.function.builtin.zk
//                      ^^^^ support.function.builtin.zk
  else
    Half(4)
//  ^^^^ - support.function.builtin.zk
  endif
//^^^^^ keyword.control.conditional.zk
  for i = 1 to 10 by 2 endfor
//^^^ keyword.control.loop.zk
//          ^^ keyword.control.loop.zk
//                ^^ keyword.control.loop.zk
//                     ^^^^^^ keyword.control.loop.zk
  do 3 times enddo
//^^ keyword.control.loop.zk
//     ^^^^^ keyword.control.loop.zk
  while i > 0 i = i - 1 endwhile
//^^^^^ keyword.control.loop.zk
//                      ^^^^^^^^ keyword.control.loop.zk
  repeat break until i
//^^^^^^ keyword.control.loop.zk
//       ^^^^^ keyword.control.flow.zk
  loop goto done endloop
//^^^^ keyword.control.loop.zk
//     ^^^^ keyword.control.flow.zk
done:
  return()
//^^^^^^ keyword.control.flow.zk
end Main
// <--- keyword.other.declaration.zk
menubar MainMenu()
// <------- keyword.other.declaration.zk
//      ^^^^^^^^ entity.name.function.zk
end
helpdef QuickRef
// <------- keyword.other.declaration.zk
//      ^^^^^^^^ entity.name.type.zk
end
dll "<user32.dll>"
// <--- keyword.other.declaration.zk
//   ^^^^^^^^^^^^ string.quoted.double.zk
  integer proc pascal GetKeyboardType(integer which)
//             ^^^^^^ storage.modifier.convention.zk
//                    ^^^^^^^^^^^^^^^ entity.name.function.zk
end
