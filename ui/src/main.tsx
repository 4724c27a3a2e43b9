import { boot } from './boot';
import './styles/index.css';

boot(document.getElementById('root')!);
