// Registrar scripts: the text form in which a component library keeps the
// registry keys it writes and removes. A script names a root key and a tree of
// keys below it:
//
//   HKCR
//   {
//       NoRemove CLSID
//       {
//           ForceRemove {…} = s 'Name'
//           {
//               InprocServer32 = s '%MODULE%'
//               {
//                   val ThreadingModel = s 'Apartment'
//               }
//           }
//       }
//   }
//
// A key is a bare word or a quoted name ('...', '' for a quote inside); "= s
// 'text'" gives its default value ("d" a number, kept as its decimal text);
// "val name = s 'text'" is a named value of the enclosing key. Flags before a
// key: NoRemove (never removed), ForceRemove (its whole tree is removed before
// it is written and when it is removed), Delete (removed when registering).
// %NAME% inside a word is replaced from the replacement map, the value taken
// as it is (quotes and braces in it included); %% is a percent sign. Only the
// classes root (HKCR, HKEY_CLASSES_ROOT) is kept, below "Software\Classes" of
// the machine hive.
#pragma once

#include <map>
#include <string>

#include "platform/com/Com.h"

namespace platform::com {

using Replacements = std::map<std::string, std::string>;

// Registering writes every key and value of the script; removing takes away
// the values it names and the keys it names that hold no other key, keeps
// NoRemove keys and removes ForceRemove keys whole. Either runs in one rewrite
// of the hive: kOk; kInvalidArg for a script that does not parse or names an
// unknown replacement (nothing written); kFail when the hive cannot be written.
HResult RunRegistrarScript(const std::string& script, const Replacements& replacements, bool doRegister);

}  // namespace platform::com
