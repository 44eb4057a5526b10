// Every command the page sends, with the arguments it takes and the result
// it answers: `Commands` is written from the core's command table
// (generated/contract.ts). A call through the client is checked against it,
// so a misspelt command, a missing or wrong argument or a misused result is
// a compile error rather than a failure at run time, and so is a change on
// the core's side that the page does not follow.
import type { Commands, NoArgs } from "../../generated/contract";

export type { Commands, NoArgs };
export type CommandName = keyof Commands;
export type ArgsOf<K extends CommandName> = Commands[K]["args"];
export type ResultOf<K extends CommandName> = Commands[K]["result"];

/**
 * The parameters after the command's name: nothing (or an empty object) for
 * a command without arguments, else exactly its argument object.
 */
export type ArgsParameter<K extends CommandName> = NoArgs extends ArgsOf<K> ? [args?: ArgsOf<K>] : [args: ArgsOf<K>];
